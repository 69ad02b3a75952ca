/* UTF-8, the tool's text, to and from the UTF-16 Windows keeps in resources. */
#ifndef QUORBELL_UTF16_TEXT_H
#define QUORBELL_UTF16_TEXT_H

#include <optional>
#include <string>

/* The text as UTF-16, or nothing when it is not valid UTF-8 (overlong forms,
 * surrogates and values past U+10FFFF included); `problem` then says where. */
std::optional<std::u16string> utf8ToUtf16(const std::string &utf8, std::string *problem = nullptr);

/* Always valid UTF-8: an unpaired surrogate becomes U+FFFD. */
std::string utf16ToUtf8(const std::u16string &utf16);

#endif
