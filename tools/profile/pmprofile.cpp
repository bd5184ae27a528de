// pmprofile: reads and writes entries of the PM layer's profiles from the
// shell, for users and for tests. Names are given and listed in UTF-8 and
// kept in the profile in code page 850, as programs of the layer write
// them; entry bytes are shown and given as hex.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "codepage.h"
#include "pm/pmshapi.h"
#include "pm/pmwin.h"

namespace {

// Edits one profile from the shell: main takes the leading options, settles the profile handle,
// matches the command name to one of four functions and returns that function's status. The
// commands convert their names to code page 850 before they touch the profile, and list and show
// both read through Query. After a failed Prf call the reason comes from WinGetLastError, so no
// other call to the layer may come between the two. Usage and Failure only print and hand back 2
// or 1, so callers must return that value themselves.
const char kUsage[] =
    "usage: pmprofile [--user | --system | --file PATH] COMMAND [ARGS]\n"
    "Reads and writes entries of the PM layer's profiles.\n"
    "\n"
    "Commands:\n"
    "  list                        the applications, one a line\n"
    "  list APP                    the keys of APP, one a line\n"
    "  show APP KEY                the bytes of the entry as hex, 16 a line\n"
    "  write APP KEY HEX...        stores the bytes given as hex digits (blanks allowed)\n"
    "  write APP KEY --from FILE   stores the bytes of FILE ('-' for standard input)\n"
    "  delete APP [KEY]            deletes the entry, or the application with all its keys\n"
    "\n"
    "Options:\n"
    "  --user         the user profile (the default)\n"
    "  --system       the system profile\n"
    "  --file PATH    a profile file of its own, made when missing\n"
    "  -h, --help     this text\n"
    "\n"
    "The user and system profiles live in $PM_ROOT, or else in $XDG_CONFIG_HOME/pmlayer\n"
    "(~/.config/pmlayer).\n"
    "Exit status: 0 done, 1 no such entry or the profile failed, 2 bad usage.\n";

int Usage(const std::string& why) {
    fprintf(stderr, "pmprofile: %s\n", why.c_str());
    fprintf(stderr, "Try 'pmprofile --help' for more information.\n");
    return 2;
}

int Failure(const std::string& why) {
    fprintf(stderr, "pmprofile: %s\n", why.c_str());
    return 1;
}

// A name from the command line in code page 850.
bool ToProfileName(const std::string& utf8, std::string* out) {
    return !utf8.empty() && pm::cp850::FromUtf8(utf8, out);
}

// Pairs digits across separators, so "1 2" gives the one byte 0x12 just as "12" does. high holds
// the first digit of a pair, or -1 between pairs: for "4f" it becomes 4, then 4 << 4 | 15 = 0x4f
// is appended. Bytes are appended as they are found, so on false the output may hold some of them.
bool ParseHex(const std::string& text, std::string* bytes) {
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') continue;
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes->push_back(char(high << 4 | v));
            high = -1;
        }
    }
    // A first digit still waiting means an odd number of digits, as in "123".
    return high < 0;
}

// Every read error counts, so that a folder named by mistake (whose reads
// fail) is not taken for an empty file and written as an empty entry.
bool ReadAll(const std::string& name, std::string* bytes) {
    // A dash stands for standard input, which is left open below because it was not opened here.
    FILE* f = name == "-" ? stdin : fopen(name.c_str(), "rb");
    if (!f) return false;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    bool ok = !ferror(f);
    if (f != stdin) fclose(f);
    if (ok) *bytes = std::move(data);
    return ok;
}

// Prints a name list (names each with its zero) in UTF-8, one a line.
void PrintNames(const std::string& list) {
    // For "A\0BC\0\0" the names start at 0 and 2, and the zero found at 5 ends the list.
    size_t i = 0;
    while (i < list.size() && list[i]) {
        size_t end = list.find('\0', i);
        if (end == std::string::npos) end = list.size();
        printf("%s\n", pm::cp850::ToUtf8(list.substr(i, end - i)).c_str());
        i = end + 1;
    }
}

// Asks for the size, then for the bytes, and cuts the string to the count the second call reports.
// List passes a null key to get the keys of app, and a null app as well to get the applications.
bool Query(HINI hini, PCSZ app, PCSZ key, std::string* data) {
    ULONG cb = 0;
    if (!PrfQueryProfileSize(hini, app, key, &cb)) return false;
    data->assign(cb, '\0');
    ULONG got = cb;
    if (!PrfQueryProfileData(hini, app, key, data->data(), &got)) return false;
    data->resize(got);
    return true;
}

// PMERR_NOT_IN_IDX says that the name is missing; other errors say nothing about the entry, so
// they are reported as a failure to read.
std::string NotFound(ERRORID err, const std::string& what) {
    return err == PMERR_NOT_IN_IDX ? "no " + what : "cannot read the profile";
}

int List(HINI hini, const std::vector<std::string>& args) {
    if (args.size() > 1) return Usage("list takes at most one application name");
    std::string app;
    if (!args.empty() && !ToProfileName(args[0], &app)) return Usage("bad application name");
    std::string names;
    if (!Query(hini, args.empty() ? nullptr : app.c_str(), nullptr, &names)) {
        ERRORID err = WinGetLastError(0);
        // An empty profile, or an application without keys, lists nothing.
        if (err == PMERR_NOT_IN_IDX && args.empty()) return 0;
        return Failure(NotFound(err, "application " + (args.empty() ? std::string() : args[0])));
    }
    PrintNames(names);
    return 0;
}

int Show(HINI hini, const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("show takes an application and a key name");
    std::string app, key, data;
    if (!ToProfileName(args[0], &app) || !ToProfileName(args[1], &key)) return Usage("bad name");
    if (!Query(hini, app.c_str(), key.c_str(), &data))
        return Failure(NotFound(WinGetLastError(0), "entry " + args[0] + "/" + args[1]));
    // The line breaks after each 16th byte and after the last, so 18 bytes make lines of 16 and 2,
    // and an entry of no bytes prints nothing. The cast to uint8_t keeps a byte such as 0xff from
    // printing as ffffffff where char is signed.
    for (size_t i = 0; i < data.size(); ++i)
        printf("%02x%s", unsigned(uint8_t(data[i])), (i % 16 == 15 || i + 1 == data.size()) ? "\n" : " ");
    return 0;
}

int Write(HINI hini, const std::vector<std::string>& args) {
    if (args.size() < 3) return Usage("write takes an application, a key and the bytes");
    std::string app, key, data;
    if (!ToProfileName(args[0], &app) || !ToProfileName(args[1], &key)) return Usage("bad name");
    if (args[2] == "--from") {
        if (args.size() != 4) return Usage("--from takes one file name");
        if (!ReadAll(args[3], &data)) return Failure("cannot read " + args[3]);
    } else {
        std::string hex;
        // The arguments are joined before parsing, so a pair of digits may be split over two of
        // them.
        for (size_t i = 2; i < args.size(); ++i) hex += args[i] + " ";
        if (!ParseHex(hex, &data)) return Usage("not hex digits in pairs: " + hex);
    }
    if (!PrfWriteProfileData(hini, app.c_str(), key.c_str(), data.data(), ULONG(data.size())))
        return Failure("cannot write the profile");
    return 0;
}

int Delete(HINI hini, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return Usage("delete takes an application and maybe a key name");
    std::string app, key;
    if (!ToProfileName(args[0], &app) || (args.size() == 2 && !ToProfileName(args[1], &key))) return Usage("bad name");
    // A null key deletes the whole application. The choice rests on the number of arguments and
    // not on an empty key, so an empty KEY argument stops above as a bad name instead of taking
    // every key with it.
    if (!PrfWriteProfileData(hini, app.c_str(), args.size() == 2 ? key.c_str() : nullptr, nullptr, 0)) {
        ERRORID err = WinGetLastError(0);
        std::string what = args.size() == 2 ? "entry " + args[0] + "/" + args[1] : "application " + args[0];
        return Failure(err == PMERR_NOT_IN_IDX ? "no " + what : "cannot write the profile");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    HINI hini = HINI_USERPROFILE;
    std::string file;
    size_t i = 0;
    // Options end at the first argument without a leading dash, so --from after the command is
    // left to Write. Of --user and --system the last one given counts.
    for (; i < args.size() && args[i].rfind("-", 0) == 0; ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--user") {
            hini = HINI_USERPROFILE;
        } else if (a == "--system") {
            hini = HINI_SYSTEMPROFILE;
        } else if (a == "--file") {
            // Steps onto the option's value; the loop's own ++i then moves past it.
            if (++i == args.size() || args[i].empty()) return Usage("--file takes a file name");
            file = args[i];
        } else {
            return Usage("unknown option " + a);
        }
    }
    if (i == args.size()) return Usage("no command given");
    std::string command = args[i];
    std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
    int (*run)(HINI, const std::vector<std::string>&) = command == "list"     ? List
                                                        : command == "show"   ? Show
                                                        : command == "write"  ? Write
                                                        : command == "delete" ? Delete
                                                                              : nullptr;
    if (!run) return Usage("unknown command " + command);
    // Opened only once the command name is known, so a mistyped command does not create the file.
    // The handle replaces the one chosen by --user or --system, whatever the order of the options.
    if (!file.empty()) {
        hini = PrfOpenProfile(0, file.c_str());
        if (!hini) return Failure("cannot open the profile " + file);
    }
    int status = run(hini, rest);
    if (!file.empty()) PrfCloseProfile(hini);
    return status;
}
