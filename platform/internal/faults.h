// Faults a test asks for through PM_FAULT (builds with the test seams only):
// items separated by commas, each a fault's name alone or NAME:ARGUMENT.
#pragma once

#ifdef PM_TEST_SEAMS
#include <stdlib.h>

#include <string_view>

namespace pm::test {

// Whether PM_FAULT asks for the fault `name`: an item of the name alone
// always, an item NAME:ARGUMENT when match(ARGUMENT) says so.
template <class Match>
bool FaultAsked(std::string_view name, Match match) {
    const char* faults = getenv("PM_FAULT");
    if (!faults) return false;
    std::string_view rest(faults);
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (item == name) return true;
        if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == ':' &&
            match(item.substr(name.size() + 1)))
            return true;
    }
    return false;
}

}  // namespace pm::test
#endif
