/*
 * Flattens sim::trace() into call names or rendered call texts, and sim::messageBoxes() into their
 * texts, each in recorded order, for comparing with expected lists.
 */
#include "sim_trace.h"

#include "sim_desktop.h"

std::vector<std::string> traceNames()
{
    std::vector<std::string> names;
    for (const sim::Call &call : sim::trace())
        names.push_back(call.name);
    return names;
}

std::vector<std::string> traceTexts()
{
    std::vector<std::string> texts;
    for (const sim::Call &call : sim::trace())
        texts.push_back(call.text());
    return texts;
}

std::vector<std::string> messageBoxTexts()
{
    std::vector<std::string> texts;
    for (const sim::MessageBoxRecord &box : sim::messageBoxes())
        texts.push_back(box.text);
    return texts;
}
