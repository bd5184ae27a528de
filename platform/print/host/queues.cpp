// Print queues: the destinations of the host's print system (CUPS, at the
// server its client settings or CUPS_SERVER name).
#include <cups/cups.h>

#include <string>

#include "print/printhost.h"

namespace pm::print {

std::vector<Queue> HostQueues() {
    std::vector<Queue> out;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance) continue;  // instances are option sets of a queue, not queues
        Queue q;
        q.name = dests[i].name;
        const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
        q.description = info && *info ? info : q.name;
        q.isDefault = dests[i].is_default != 0;
        out.push_back(std::move(q));
    }
    cupsFreeDests(n, dests);
    return out;
}

int HostSubmitFile(const std::string& queue, const std::string& path, const std::string& title, int copies) {
    cups_option_t* options = nullptr;
    int num = 0;
    std::string sCopies = std::to_string(copies);
    num = cupsAddOption("copies", sCopies.c_str(), num, &options);
    int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.empty() ? "Text" : title.c_str(),
                             num, options);
    cupsFreeOptions(num, options);
    return job;
}

}  // namespace pm::print
