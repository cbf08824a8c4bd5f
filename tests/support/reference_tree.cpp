/*
 * Sorts a listing into folders and puts them out in path order, as a plain result for tests to
 * compare with. reference_tree_sort makes one pass over the lines: reference_folder_header spots a
 * header, reference_path_below turns its path into a map key relative to the first header's
 * folder, and later lines join that folder until a totals line or another header comes. Case
 * folding covers ASCII letters only.
 */
#include "reference_tree.h"

#include "reference_lines.h"

#include <algorithm>
#include <map>

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool byte_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

std::vector<std::string> parts_of(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            parts.push_back(upper(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(upper(part));
    return parts;
}

// Comparing part by part puts a folder right in front of what lies below it: A, then A\B, then
// A-B. As whole strings A-B would come before A\B, since '-' is a lower byte than the backslash.
struct parts_less {
    bool operator()(const std::vector<std::string>& a, const std::vector<std::string>& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byte_less);
    }
};

} // namespace

std::optional<std::string> reference_folder_header(std::string_view characters) {
    std::string line(characters);
    if (!line.empty() && line[0] == ' ')
        line.erase(0, 1);
    const std::string words = "Directory of ";
    if (line.compare(0, words.size(), words) != 0)
        return std::nullopt;
    std::string path = line.substr(words.size());
    if (!path.empty() && path[0] == ' ')
        path.erase(0, 1);
    while (!path.empty() && path.back() == ' ')
        path.pop_back();
    if (path.empty() || path[0] == ' ')
        return std::nullopt;
    auto slash = path.rfind('\\');
    if (slash != std::string::npos) {
        std::string last = path.substr(slash + 1);
        if (last.empty() || last == "." || last.find_first_of("*?") != std::string::npos)
            path.erase(slash);
    }
    if (path.empty())
        return std::nullopt;
    return path;
}

bool reference_totals_line(std::string_view characters) {
    // A blank line gives npos, which min turns into the size, since substr throws on a start
    // beyond the end.
    std::string_view words = characters.substr(std::min(characters.find_first_not_of(' '), characters.size()));
    return words == "Total files listed:" || words.substr(0, 10) == "Total for:";
}

std::optional<std::vector<std::string>> reference_path_below(const std::string& top, const std::string& path) {
    if (upper(path) == upper(top))
        return std::vector<std::string>{};
    // The added backslash keeps C:\DOSX from counting as below C:\DOS. upper keeps the length, so
    // top.size() + 1 also fits path as given.
    if (upper(path).rfind(upper(top) + "\\", 0) != 0 || path.size() == top.size() + 1)
        return std::nullopt;
    return parts_of(path.substr(top.size() + 1));
}

std::string reference_tree_sort(std::string_view raw) {
    struct folder {
        std::vector<std::string> headers;
        std::vector<std::string> lines;
    };
    std::vector<std::string> front;
    std::map<std::vector<std::string>, folder, parts_less> folders;
    std::vector<std::string> totals;
    std::optional<std::string> top;
    folder* current = nullptr;
    bool in_totals = false;
    for (const std::string& line : reference_lines(raw)) {
        if (auto path = reference_folder_header(line)) {
            if (!top)
                top = *path;
            auto below = reference_path_below(*top, *path);
            // A folder outside top is keyed by all its parts, and repeated headers of one path
            // share an entry. The pointer survives later insertions, since std::map does not move
            // its elements.
            current = &folders[below ? *below : parts_of(*path)];
            current->headers.push_back(line);
            in_totals = false;
        } else if (in_totals || reference_totals_line(line)) {
            in_totals = true;
            totals.push_back(line);
        } else {
            (current ? current->lines : front).push_back(line);
        }
    }
    std::string sorted;
    auto put = [&sorted](std::vector<std::string> lines, bool sort) {
        if (sort)
            std::sort(lines.begin(), lines.end(), byte_less);
        for (const std::string& line : lines)
            sorted += line + "\r\n";
    };
    put(front, true);
    for (auto& [parts, f] : folders) {
        put(f.headers, true);
        put(f.lines, true);
    }
    put(totals, false);
    return sorted;
}
