// The Windows speech service: a SAPI 5 voice (ISpVoice) through COM, speaking asynchronously so
// that no call waits for the voice, and the system's screen reader flag.
#if defined(_WIN32)

#include "platform/platform.h"
#include "platform/system_queries.h"

#include <cstdio>
#include <vector>

#include <windows.h>

#include <initguid.h>
#include <sapi.h>

namespace
{

ISpVoice *voice = nullptr;
// Whether this file's CoInitializeEx succeeded and must be balanced by CoUninitialize.
bool com_started = false;

} // namespace

int PL_SystemSpeechOpen(char *reason, size_t reason_size)
{
    PL_SystemSpeechClose();
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE: the thread already runs COM in another apartment, which serves too.
    com_started = SUCCEEDED(hr);
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
        snprintf(reason, reason_size, "COM could not start (error 0x%08lx)",
                 static_cast<unsigned long>(hr));
        return 0;
    }
    hr = CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                          reinterpret_cast<void **>(&voice));
    if (FAILED(hr) || voice == nullptr) {
        voice = nullptr;
        snprintf(reason, reason_size, "no SAPI voice could be created (error 0x%08lx)",
                 static_cast<unsigned long>(hr));
        PL_SystemSpeechClose();
        return 0;
    }
    return 1;
}

void PL_SystemSpeechClose(void)
{
    if (voice != nullptr) {
        voice->Release();
        voice = nullptr;
    }
    if (com_started) {
        CoUninitialize();
        com_started = false;
    }
}

void PL_SystemSpeak(const char *text, int flags)
{
    if (voice == nullptr) {
        return;
    }
    int count = PL_Utf8ToUtf16(text, nullptr, 0);
    if (count <= 0) {
        return;
    }
    std::vector<char16_t> wide(static_cast<size_t>(count));
    PL_Utf8ToUtf16(text, wide.data(), count);
    // The text is plain: "<" in a label is never taken for markup.
    DWORD speak_flags = SPF_ASYNC | SPF_IS_NOT_XML;
    if ((flags & PL_SPEAK_INTERRUPT) != 0) {
        speak_flags |= SPF_PURGEBEFORESPEAK;
    }
    HRESULT hr = voice->Speak(reinterpret_cast<LPCWSTR>(wide.data()), speak_flags, nullptr);
    if (FAILED(hr)) {
        char reason[96];
        snprintf(reason, sizeof(reason), "the SAPI voice refused to speak (error 0x%08lx)",
                 static_cast<unsigned long>(hr));
        PL_SystemSpeechClose();
        PL_SpeechFailed(reason);
    }
}

int PL_SystemScreenReaderRunning(void)
{
    BOOL running = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0)) {
        return 0;
    }
    return running ? 1 : 0;
}

#endif
