/*
 * Records each message the main window shows and answers it from the queued answers, then with
 * answerOk. PrintTo lets a test failure print a Message readably.
 */
#include "support/MessageRecorder.h"

void PrintTo(const Message& message, std::ostream* out)
{
    *out << '"' << message.text << "\" (" << (message.kind == MessageKind::Warning ? "warning" : "information") << ", "
         << (message.buttons == MessageButtons::Ok ? "OK" : "OK and Cancel") << ')';
}

MessageResponder MessageRecorder::Responder()
{
    return [this](const std::string& text, MessageKind kind, MessageButtons buttons) {
        shown.push_back({text, kind, buttons});
        if (answers.empty())
            return answerOk;
        // With answers {false}, the first message gets Cancel and every later one gets answerOk.
        const bool ok = answers.front();
        answers.pop_front();
        return ok;
    };
}

std::vector<std::string> MessageRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const Message& message : shown)
        texts.push_back(message.text);
    return texts;
}
