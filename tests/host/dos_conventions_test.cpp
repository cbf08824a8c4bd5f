// What the DOS host takes from DOS: the command tail as arguments, and the
// words for DOS error codes, which must be the host build's own.

#include "dos_conventions.h"
#include "host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

std::vector<std::string> arguments_of(std::string_view tail) {
    command_arguments arguments;
    split_command_tail(tail, arguments);
    EXPECT_STREQ(arguments.values[0], "") << "DOS gives no program name in the tail";
    EXPECT_EQ(arguments.values[static_cast<std::size_t>(arguments.count)], nullptr);
    return {arguments.values.begin() + 1, arguments.values.begin() + arguments.count};
}

using words = std::vector<std::string>;

} // namespace

TEST(CommandTail, BlanksAndTabsAloneSeparateArguments) {
    struct example {
        const char* what;
        std::string tail;
        words arguments;
    };
    const example examples[] = {
        {"nothing", "", {}},
        {"only separators", " \t \t", {}},
        {"as COMMAND.COM passes it", " OLD.LST NEW.LST A:", {"OLD.LST", "NEW.LST", "A:"}},
        {"runs of blanks and tabs", "\t a \t\tb  c\t", {"a", "b", "c"}},
        {"no quoting", " \"two words\" 'and more'", {"\"two", "words\"", "'and", "more'"}},
        {"other DOS delimiters are text", " A:,B;C=D/E", {"A:,B;C=D/E"}},
        {"no blank in front", "A: B:", {"A:", "B:"}},
        {"control bytes other than tab", " a\rb \x1a", {"a\rb", "\x1a"}},
    };
    for (const example& e : examples)
        EXPECT_EQ(arguments_of(e.tail), e.arguments) << e.what;
}

TEST(CommandTail, AFullTailFitsAndNothingPastItsRoomIsRead) {
    // 127 bytes of one-letter arguments: the most a tail can hold.
    std::string full;
    words letters;
    for (char c = 'a'; full.size() + 1 < command_tail_room; c = c == 'z' ? 'a' : static_cast<char>(c + 1)) {
        full += c;
        full += ' ';
        letters.push_back(std::string(1, c));
    }
    full += 'Z';
    letters.push_back("Z");
    ASSERT_EQ(full.size(), command_tail_room);
    EXPECT_EQ(arguments_of(full), letters);

    const std::string longest(command_tail_room, 'X');
    EXPECT_EQ(arguments_of(longest + "YZ"), words{longest});
    EXPECT_EQ(arguments_of(longest + " YZ"), words{longest});
    EXPECT_EQ(arguments_of(std::string(command_tail_room - 1, 'X') + " YZ"),
              words{std::string(command_tail_room - 1, 'X')});
}

TEST(DosErrors, OpeningAListingFailsInTheHostBuildsWords) {
    struct example {
        int dos_error;
        int posix_error;
    };
    const example examples[] = {
        {dos_file_not_found, ENOENT},
        {dos_path_not_found, ENOENT},
        {dos_too_many_open_files, EMFILE},
        {dos_access_denied, EACCES},
        {dos_disk_full, ENOSPC},
        {dos_write_protected, EROFS},
        {dos_drive_not_ready, ENOMEDIUM},
        {0x14, EIO},   // unknown unit
        {0x17, EIO},   // CRC error
        {dos_general_failure, EIO},
        {dos_failed_on_critical_error, EIO},
    };
    for (const example& e : examples)
        EXPECT_EQ(dos_error_text(e.dos_error), host_error_text(e.posix_error)) << e.dos_error;
}

TEST(DosErrors, EveryOtherCodeIsUnknown) {
    // 0x01 invalid function, 0x06 invalid handle, 0x0C invalid access code,
    // 0x12 no more files, 0x20 sharing violation, 0x26 handle EOF.
    for (int error : {0x00, 0x01, 0x06, 0x0C, 0x12, 0x20, 0x26, 0x28, 0x52, 0x54, 0xFF})
        EXPECT_EQ(dos_error_text(error), "Unknown error") << error;
}

TEST(UpperCaseTable, DossAnswerIsTakenWhereItIsATableForFileNames) {
    // As DOS gives it: its size, low byte first, then one byte for each of
    // 80h to FFh; code page 850's maps 80h to C among others.
    std::vector<unsigned char> answer = {128, 0};
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
        answer.push_back(static_cast<unsigned char>(byte == 0x80 ? 'C' : byte));
    std::array<unsigned char, 128> before;
    before.fill('?');
    std::array<unsigned char, 128> table = before;
    EXPECT_TRUE(read_dos_upper_case_table(answer.data(), table));
    EXPECT_EQ(table[0], 'C');
    EXPECT_EQ(table[0x81 - 0x80], 0x81);
    for (unsigned size : {0u, 127u, 256u, 0x8000u}) {
        answer[0] = static_cast<unsigned char>(size & 0xFF);
        answer[1] = static_cast<unsigned char>(size >> 8);
        table = before;
        EXPECT_FALSE(read_dos_upper_case_table(answer.data(), table)) << size;
        EXPECT_EQ(table, before) << size;
    }
    // Only DOS gives one.
    table = before;
    EXPECT_FALSE(host_file_name_upper_case(table));
    EXPECT_EQ(table, before);
}
