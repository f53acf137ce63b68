// Messages: every compile and calculation message of the library, one row each with its kind.
#include "values/messages.h"

namespace tarvenix {

#define TARVENIX_DEFINE_MESSAGE(kind, name, text) const char name[] = text;
TARVENIX_MESSAGES(TARVENIX_DEFINE_MESSAGE)
#undef TARVENIX_DEFINE_MESSAGE

#define TARVENIX_MESSAGE_ROW(kind, name, text) {kind, #name, name},
const MessageRow kMessages[] = {TARVENIX_MESSAGES(TARVENIX_MESSAGE_ROW)};
#undef TARVENIX_MESSAGE_ROW

const int32_t kMessageCount = sizeof kMessages / sizeof kMessages[0];

int32_t kindOfMessage(const char* text) {
    if (text == nullptr) return TVX_MSG_NONE;
    for (const MessageRow& row : kMessages) {
        if (row.text == text) return row.kind;
    }
    return TVX_MSG_HOST_MESSAGE;
}

const MessageRow* messageRow(int32_t kind) {
    for (const MessageRow& row : kMessages) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

}  // namespace tarvenix
