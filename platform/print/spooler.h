// The host's print system as the printer device and SplEnumQueue see it.
#pragma once

#include <string>
#include <vector>

namespace pm::print {

struct Queue {
    std::string name;  // as the print system names it
    std::string description;  // UTF-8, what a user knows it by (the name where none is set)
    bool isDefault = false;
};

// The queues of the print system now; empty when it has none or cannot be
// reached.
std::vector<Queue> Queues();
bool QueueExists(const std::string& name);

// Hands a PDF file to a queue as one job of `copies` copies titled `title`;
// returns the job's number, or 0 when the print system refused it.
int SubmitFile(const std::string& queue, const std::string& path, const std::string& title, int copies);

}  // namespace pm::print
