// A stand-in for a game executable. It records how it was started into a text file: one
// "arg <text>" line per argument (entry 0 included), then, for every argument that begins with
// "@", the response file it names: "rsp <path>" and one "line <text>" per line of it. For each
// response line of the form `-option "path"` it adds "seen <path> <bytes>" (or "seen <path>
// missing"), so a test can tell which temporary files existed while the game ran.
//
// The record goes to the file named by FENLOW_FAKEGAME_RECORD, else to "fakegame-record.txt"
// beside the executable; it is appended to, so several runs leave several records, each opened
// by a line "run". The exit status is FENLOW_FAKEGAME_EXIT when set, else 0.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

static std::string RecordPath(const char *argv0)
{
    const char *env = std::getenv("FENLOW_FAKEGAME_RECORD");
    if (env != nullptr && env[0] != '\0')
        return env;
    std::string self = argv0;
    size_t slash = self.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    return dir + "/fakegame-record.txt";
}

static void RecordSeenFile(std::ostream &out, const std::string &line)
{
    size_t open = line.find('"');
    if (line.empty() || line[0] != '-' || open == std::string::npos)
        return;
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos)
        return;
    std::string path = line.substr(open + 1, close - open - 1);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out << "seen " << path << " missing\n";
        return;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    out << "seen " << path << " " << bytes.str().size() << "\n";
}

int main(int argc, char **argv)
{
    std::ofstream out(RecordPath(argv[0]), std::ios::app);
    out << "run\n";
    for (int i = 0; i < argc; ++i)
        out << "arg " << argv[i] << "\n";
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '@')
            continue;
        std::ifstream rsp(argv[i] + 1, std::ios::binary);
        out << "rsp " << (argv[i] + 1) << (rsp ? "" : " missing") << "\n";
        std::string line;
        while (rsp && std::getline(rsp, line)) {
            out << "line " << line << "\n";
            RecordSeenFile(out, line);
        }
    }
    out.close();
    const char *status = std::getenv("FENLOW_FAKEGAME_EXIT");
    return status != nullptr ? std::atoi(status) : 0;
}
