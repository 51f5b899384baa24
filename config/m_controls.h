// m_controls: the program variables of every game control (keys, mouse buttons, joystick
// buttons), their defaults, and the routines that bind them to configuration rows per game.
// Key controls hold toolkit key codes (0 = no key); mouseb_ and joyb_ controls hold a button
// number (-1 = no button). Each variable's initial value is its default.
#pragma once

// --- M_LinkCommonControls (all games) ---------------------------------------------------------
extern int key_right, key_left, key_up, key_alt_up, key_down, key_alt_down;
extern int key_strafeleft, key_alt_strafeleft, key_straferight, key_alt_straferight;
extern int key_fire, key_use, key_strafe, key_speed, key_demospeed;
extern int mouseb_fire, mouseb_strafe, mouseb_forward, mouseb_speed;
extern int joyb_fire, joyb_strafe, joyb_use, joyb_speed;
extern int joyb_menu_activate, joyb_toggle_automap, joyb_strafeleft, joyb_straferight;
extern int mouseb_strafeleft, mouseb_straferight, mouseb_turnleft, mouseb_turnright;
extern int mouseb_use, mouseb_backward, dclick_use;
extern int key_pause, key_message_refresh, key_lookup, key_lookdown, key_lookcenter, key_jump;
extern int mouseb_jump, joyb_jump, mouseb_mouselook, mouseb_reverse;
extern int key_reverse, key_toggleautorun, key_togglenovert;

// --- M_LinkWeaponControls (all games) ---------------------------------------------------------
extern int key_weapon1, key_weapon2, key_weapon3, key_weapon4;
extern int key_weapon5, key_weapon6, key_weapon7, key_weapon8;
extern int key_prevweapon, key_nextweapon, joyb_prevweapon, joyb_nextweapon;
extern int mouseb_prevweapon, mouseb_nextweapon;

// --- M_LinkAutomapControls (all games) --------------------------------------------------------
extern int key_map_north, key_map_south, key_map_east, key_map_west;
extern int key_map_zoomin, key_map_zoomout, key_map_toggle, key_map_maxzoom;
extern int key_map_follow, key_map_grid, key_map_mark, key_map_clearmark;
extern int key_map_overlay, key_map_rotate;
extern int mouseb_mapzoomin, mouseb_mapzoomout, mouseb_mapmaxzoom, mouseb_mapfollow;

// --- M_LinkMenuControls (all games) -----------------------------------------------------------
extern int key_menu_activate, key_menu_up, key_menu_down, key_menu_left, key_menu_right;
extern int key_menu_back, key_menu_forward, key_menu_confirm, key_menu_abort;
extern int key_menu_help, key_menu_save, key_menu_load, key_menu_volume, key_menu_detail;
extern int key_menu_qsave, key_menu_endgame, key_menu_messages, key_menu_qload, key_menu_quit;
extern int key_menu_gamma, key_menu_incscreen, key_menu_decscreen;
extern int key_menu_screenshot, key_menu_cleanscreenshot, key_menu_del;
extern int key_demo_quit, key_spy, key_menu_nextlevel, key_menu_reloadlevel;

// --- M_LinkFlightControls (Brevane and Quolm) -------------------------------------------------
extern int key_flyup, key_flydown, key_flycenter, key_invleft, key_invright, key_useartifact;
extern int mouseb_invleft, mouseb_invright, mouseb_useartifact;
extern int joyb_invleft, joyb_invright, joyb_useartifact, joyb_flyup, joyb_flydown, joyb_flycenter;
extern int key_arti_quartz, key_arti_urn, key_arti_bomb, key_arti_tome, key_arti_ring;
extern int key_arti_chaosdevice, key_arti_shadowsphere, key_arti_wings, key_arti_torch;
extern int key_arti_morph;

// --- M_LinkArtifactControls (Quolm) -----------------------------------------------------------
extern int key_arti_all, key_arti_health, key_arti_poisonbag, key_arti_blastradius;
extern int key_arti_teleport, key_arti_teleportother, key_arti_egg, key_arti_invulnerability;

// --- M_LinkPelloxControls (Pellox) ------------------------------------------------------------
// Also binds key_lookUp, key_lookDown, key_invLeft and key_invRight to key_lookup, key_lookdown,
// key_invleft and key_invright, so those variables are written under both names.
extern int key_useHealth, key_invquery, key_mission, key_invPop, key_invKey;
extern int key_invHome, key_invEnd, key_invUse, key_invDrop, mouseb_invuse;

// --- M_LinkChatControls ------------------------------------------------------------------------
// key_multi_msgplayer[i] is the row "key_multi_msgplayer<i + 1>"; all 0 until the multiplayer
// settings give them their per-game defaults.
extern int key_multi_msg;
extern int key_multi_msgplayer[8];

// Each routine binds its variables in a fixed order; the bindings the game gets decide which
// control rows its files hold.
void M_LinkCommonControls(void);
void M_LinkWeaponControls(void);
void M_LinkAutomapControls(void);
void M_LinkMenuControls(void);
void M_LinkFlightControls(void);
void M_LinkArtifactControls(void);
// Changes the Pellox defaults (no alternative movement keys, no look-centre key, other keys for
// message refresh, jump, look and inventory), then binds the Pellox rows.
void M_LinkPelloxControls(void);
// Binds "key_multi_msg" and "key_multi_msgplayer1" ... "key_multi_msgplayer<count>"; count is
// clamped to 0 ... 8.
void M_LinkChatControls(int count);

// Test support: gives every control variable above its initial value again (undoing the Pellox
// default changes). Bindings are not touched.
void M_ResetControlsForTest(void);
