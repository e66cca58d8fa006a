#pragma once

// The user at the message box: every message shown is recorded, in order, and answered with
// the next of `answers`, or with `answerOk` once they run out.

#include "ui/MessageBox.h"

#include <deque>
#include <ostream>
#include <string>
#include <vector>

struct Message {
    std::string text;
    MessageKind kind;
    MessageButtons buttons;
    bool operator==(const Message&) const = default;
};
void PrintTo(const Message& message, std::ostream* out);

class MessageRecorder {
public:
    // Answers for the recorder; it must outlive every message box given it.
    MessageResponder Responder();

    // Just the texts, in order.
    std::vector<std::string> Texts() const;

    std::vector<Message> shown;
    std::deque<bool> answers;
    bool answerOk = true;
};
