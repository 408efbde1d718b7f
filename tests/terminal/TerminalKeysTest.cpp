/*
 * Compares what encodeKey() returns for a key press with the exact bytes a terminal program
 * expects, first for the traditional xterm forms and then with kitty keyboard flags on. Each table
 * row is one independent call; no state passes between them. A row's name becomes part of the
 * test's name, so it must be unique within its table and made of letters, digits and underscores.
 */
#include "terminal/TerminalKeys.h"

#include <gtest/gtest.h>

using namespace terminal;

struct KeyCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // The text that comes with the key press. It may differ from what is sent: Backspace comes
    // with \x08 and sends \x7f.
    QString text;
    KeyModes modes;
    QByteArray bytes;
};

class Keys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(Keys, SendTheirSequence)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(encodeKey(c.key, c.modifiers, c.text, c.modes), c.bytes);
}

namespace {
const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;
// The first value holds the keyboard flags as bits, so 9 in both is 1 and 8 together; the second
// turns on application cursor keys, which changes Up from \x1b[A to \x1bOA.
const KeyModes legacy {};
const KeyModes disambiguate {1, false};
const KeyModes allKeys {8, false};
const KeyModes both {9, false};
const KeyModes cursorApp {0, true};
} // namespace

// Modifiers on cursor and function keys are sent as 1 plus Shift 1, Alt 2 and Ctrl 4: Ctrl with
// Left gives 5, so \x1b[1;5D, and Shift with End gives 2. Alt with a letter or Enter puts an
// escape in front instead. Ctrl with [ keeps the low five bits of 0x5b, which is 0x1b, the same as
// Escape. A key that has nothing to send, such as Shift alone, gives empty bytes.
INSTANTIATE_TEST_SUITE_P(
    Xterm, Keys,
    testing::Values(KeyCase {"letter", Qt::Key_A, none, "a", legacy, "a"},
                    KeyCase {"shifted_letter", Qt::Key_A, shift, "A", legacy, "A"},
                    KeyCase {"unknown_key", Qt::Key_unknown, none, "", legacy, ""},
                    KeyCase {"accented", Qt::Key_Eacute, none, QString::fromUtf8("\xc3\xa9"), legacy, "\xc3\xa9"},
                    KeyCase {"enter", Qt::Key_Return, none, "\r", legacy, "\r"},
                    KeyCase {"keypad_enter", Qt::Key_Enter, none, "\r", legacy, "\r"},
                    KeyCase {"alt_enter", Qt::Key_Return, alt, "\r", legacy, "\x1b\r"},
                    KeyCase {"tab", Qt::Key_Tab, none, "\t", legacy, "\t"},
                    KeyCase {"backtab", Qt::Key_Backtab, shift, "", legacy, "\x1b[Z"},
                    KeyCase {"backspace", Qt::Key_Backspace, none, "\x08", legacy, "\x7f"},
                    KeyCase {"ctrl_backspace", Qt::Key_Backspace, ctrl, "", legacy, "\x08"},
                    KeyCase {"escape", Qt::Key_Escape, none, "\x1b", legacy, "\x1b"},
                    KeyCase {"ctrl_c", Qt::Key_C, ctrl, "\x03", legacy, "\x03"},
                    KeyCase {"ctrl_bracket", Qt::Key_BracketLeft, ctrl, "", legacy, "\x1b"},
                    KeyCase {"alt_x", Qt::Key_X, alt, "x", legacy, "\x1bx"},
                    KeyCase {"up", Qt::Key_Up, none, "", legacy, "\x1b[A"},
                    KeyCase {"up_application", Qt::Key_Up, none, "", cursorApp, "\x1bOA"},
                    KeyCase {"ctrl_left", Qt::Key_Left, ctrl, "", legacy, "\x1b[1;5D"},
                    KeyCase {"shift_end", Qt::Key_End, shift, "", legacy, "\x1b[1;2F"},
                    KeyCase {"delete", Qt::Key_Delete, none, "", legacy, "\x1b[3~"},
                    KeyCase {"ctrl_page_up", Qt::Key_PageUp, ctrl, "", legacy, "\x1b[5;5~"},
                    KeyCase {"f1", Qt::Key_F1, none, "", legacy, "\x1bOP"},
                    KeyCase {"shift_f2", Qt::Key_F2, shift, "", legacy, "\x1b[1;2Q"},
                    KeyCase {"f5", Qt::Key_F5, none, "", legacy, "\x1b[15~"},
                    KeyCase {"f12", Qt::Key_F12, none, "", legacy, "\x1b[24~"},
                    KeyCase {"lone_shift", Qt::Key_Shift, shift, "", legacy, ""}),
    [](const testing::TestParamInfo<KeyCase> &p) { return std::string(p.param.name); });

// Here a key is sent as its code point and the same modifier number, left out when it would be 1:
// Ctrl with C is 99 and 5. The unshifted character is used, so Shift with A sends 97 and not 65,
// and Backtab goes out as Tab, 9, with Shift. Under flag 1 alone plain letters and Enter keep
// their old bytes; flag 8 turns them into sequences too. Arrows keep their letter-ended form.
INSTANTIATE_TEST_SUITE_P(
    Kitty, Keys,
    testing::Values(KeyCase {"escape_disambiguated", Qt::Key_Escape, none, "\x1b", disambiguate, "\x1b[27u"},
                    KeyCase {"enter_stays_with_flag_1", Qt::Key_Return, none, "\r", disambiguate, "\r"},
                    KeyCase {"shift_enter", Qt::Key_Return, shift, "\r", disambiguate, "\x1b[13;2u"},
                    KeyCase {"ctrl_enter", Qt::Key_Return, ctrl, "\r", disambiguate, "\x1b[13;5u"},
                    KeyCase {"alt_tab", Qt::Key_Tab, alt, "\t", disambiguate, "\x1b[9;3u"},
                    KeyCase {"shift_tab", Qt::Key_Backtab, shift, "", disambiguate, "\x1b[9;2u"},
                    KeyCase {"ctrl_backspace", Qt::Key_Backspace, ctrl, "", disambiguate, "\x1b[127;5u"},
                    KeyCase {"ctrl_c", Qt::Key_C, ctrl, "\x03", disambiguate, "\x1b[99;5u"},
                    KeyCase {"plain_letter_stays_text", Qt::Key_A, none, "a", disambiguate, "a"},
                    KeyCase {"arrows_keep_their_form", Qt::Key_Up, ctrl, "", disambiguate, "\x1b[1;5A"},
                    KeyCase {"all_keys_enter", Qt::Key_Return, none, "\r", allKeys, "\x1b[13u"},
                    KeyCase {"all_keys_tab", Qt::Key_Tab, none, "\t", allKeys, "\x1b[9u"},
                    KeyCase {"all_keys_backspace", Qt::Key_Backspace, none, "", allKeys, "\x1b[127u"},
                    KeyCase {"all_keys_digit", Qt::Key_1, none, "1", both, "\x1b[49u"},
                    KeyCase {"all_keys_shifted_letter", Qt::Key_A, shift, "A", allKeys, "\x1b[97;2u"},
                    KeyCase {"all_keys_escape", Qt::Key_Escape, none, "\x1b", allKeys, "\x1b[27u"}),
    [](const testing::TestParamInfo<KeyCase> &p) { return std::string(p.param.name); });
