/*
 * Connects the text streams to memory through callbacks that take a state pointer. Sinks append to
 * strings, and memory_input hands out pieces of a text it does not own. The state pointers refer
 * to the strings and objects themselves, so these must stay in place while a stream uses them.
 */
#include "test_streams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A walk in the test process that writes without end stops here, as a
// file would stop at the tests' size limit.
constexpr std::size_t most_written = std::size_t{64} << 20;

int write_to_string(void* state, const char* data, std::size_t size) {
    auto& written = *static_cast<std::string*>(state);
    if (written.size() + size > most_written) {
        // Aborting stops the whole process, where a returned code would look to the stream like an
        // ordinary failed write.
        std::fputs("test_streams: more output than any test writes\n", stderr);
        std::abort();
    }
    written.append(data, size);
    return 0;
}

int read_from_memory(void* state, char* into, std::size_t room, std::size_t& got) {
    auto& input = *static_cast<memory_input*>(state);
    if (input.fail_after == 0)
        return input.read_error;
    // With step 5, fail_after 12 and ample room and text, reads give 5, 5 and 2 bytes, and the
    // next returns read_error. npos means no planned failure, so it is not counted down.
    got = std::min({room, input.step, input.rest.size(), input.fail_after});
    std::copy_n(input.rest.begin(), got, into);
    input.rest.remove_prefix(got);
    if (input.fail_after != std::string_view::npos)
        input.fail_after -= got;
    return 0;
}

} // namespace

byte_sink string_sink(std::string& written) {
    return {write_to_string, &written};
}

byte_sink limited_sink::sink() {
    auto write = [](void* state, const char* data, std::size_t size) {
        auto& s = *static_cast<limited_sink*>(state);
        if (s.written.size() + size > s.fail_after)
            return s.error;
        return write_to_string(&s.written, data, size);
    };
    return {write, this};
}

captured_output::captured_output(std::size_t buffer_size) : buffer(buffer_size) {
    open_text_output(out, string_sink(written), buffer.data(), buffer.size());
}

std::string captured_output::text() {
    // Bytes may still wait in buffer, so written alone can lack the newest text.
    flush_text(out);
    return written;
}

memory_input::memory_input(std::string_view text, std::size_t block_bytes, std::size_t step_size,
                           std::size_t fail_after_bytes, int error)
    : rest(text), block_size(block_bytes), step(step_size), fail_after(fail_after_bytes), read_error(error),
      block(new char[block_bytes]) {
    open_text_input(in, source(), block.get(), block_size);
}

byte_source memory_input::source() {
    return {read_from_memory, this};
}

std::string dos_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

namespace {

int write_to_both(void* state, const char* data, std::size_t size) {
    auto& to = *static_cast<batch_capture::tee*>(state);
    write_to_string(to.own, data, size);
    to.shared->append(data, size);
    return 0;
}

} // namespace

batch_capture::batch_capture() {
    open_text_output(commands_out, {write_to_both, &commands_tee}, commands_buffer, sizeof commands_buffer);
    open_text_output(notes_out, {write_to_both, &notes_tee}, notes_buffer, sizeof notes_buffer);
}

// interleaved grows as buffers reach their sinks, so when both hold text here, the commands land
// ahead of the notes.
void batch_capture::flush() {
    flush_text(commands_out);
    flush_text(notes_out);
}
