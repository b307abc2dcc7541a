/* What reaches a terminal of a text that another user could have written: a product's
 * file belongs to its service account, and its keys, values, names and comments, like
 * the paths that account's folders lend a registration, end up on root's screen. Every
 * output of such a text goes through ShownText (or, for a JSON document, ShownJson), so
 * that no byte of it is obeyed by the terminal and every byte can still be told.
 *
 * The text is read in the codepage of the run (userCodepage; UTF-8 unless the locale
 * names another), character by character. A character is shown as it is unless it is
 * one of these, which are shown escaped:
 *   - the C0 controls U+0000 to U+001F (tab and newline too) and DEL U+007F,
 *   - the C1 controls U+0080 to U+009F,
 *   - the bidirectional and invisible formatting characters U+061C, U+200B to U+200F,
 *     U+202A to U+202E, U+2060 to U+2069 and U+FEFF;
 * and bytes that are no character of the codepage (in UTF-8 also an overlong form, a
 * surrogate and anything above U+10FFFF) are shown escaped one by one. An escape is \xHH,
 * the byte's two hexadecimal digits in upper case, one for each byte of the character
 * in the codepage: ESC is \x1B, U+009B in UTF-8 \xC2\x9B, U+202E \xE2\x80\xAE.
 *
 * A backslash is shown as \\ where what is shown after it begins with "x" or with a
 * backslash, and as itself everywhere else (C:\logs stays C:\logs). So read from the
 * left, \\ is one backslash, \xHH one byte, and any other backslash itself: the text
 * shown gives the stored bytes back exactly.
 *
 * A codepage other than UTF-8 (EUC-CN, for zh_CN.EUC) is read by its ICU converter:
 * its characters pass, a lone byte 0x80 to 0x9F is its C1 control and escaped, and so
 * are bytes that are none of its characters (UTF-8 among them), a pair of an unassigned
 * row included, which ICU reads as a private-use character.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_SHOWN_H
#define KYLOGCFG_SHOWN_H

#include <string>
#include <string_view>

/* The text as it is shown, by the rule above. */
std::string ShownText(std::string_view text);

/* True when ShownText would escape nothing in the text but perhaps a backslash: every
 * character is one of the codepage that the rule lets pass. */
bool ShownAsIs(std::string_view text);

/* A JSON document as nlohmann::json's dump writes it (UTF-8, its C0 controls already
 * escaped in its strings), with every other character of the escaped set above as
 * \uXXXX: the document decodes to the same values and holds no raw control. */
std::string ShownJson(std::string_view document);

#endif
