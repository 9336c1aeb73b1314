/*
 * Keeps the texts back to back in bytes_ and notes in ends_ where each one stops, so text i runs
 * from ends_[i - 1], or 0 for the first, to ends_[i]. Both members have to change together. Adding
 * and removing work at the tail, while set() moves the bytes behind the text and then corrects the
 * ends.
 */
#include "records/TextList.h"

#include <stdexcept>

namespace sahm {

TextList::TextList(std::initializer_list<std::string_view> texts) {
    size_t bytes = 0;
    for (std::string_view text : texts) bytes += text.size();
    reserve(texts.size(), bytes);
    for (std::string_view text : texts) push_back(text);
}

TextList::TextList(const std::vector<std::string>& texts) {
    size_t bytes = 0;
    for (const std::string& text : texts) bytes += text.size();
    reserve(texts.size(), bytes);
    for (const std::string& text : texts) push_back(text);
}

TextList::Item TextList::at(size_t i) const {
    if (i >= size()) throw std::out_of_range("TextList::at");
    return (*this)[i];
}

void TextList::push_back(std::string_view text) {
    bytes_.append(text.data(), text.size());
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
}

void TextList::pop_back() {
    ends_.pop_back();
    // The end before the dropped one is the new length: "ab", "cde" has ends 2 and 5, and falls
    // back to 2 bytes. The list must not be empty here.
    bytes_.resize(ends_.empty() ? 0 : ends_.back());
}

void TextList::clear() {
    bytes_.clear();
    ends_.clear();
}

void TextList::resize(size_t count, std::string_view text) {
    if (count < size()) {
        ends_.resize(count);
        bytes_.resize(ends_.empty() ? 0 : ends_.back());
        return;
    }
    // The text may be a view into bytes_, which reserve() can move.
    std::string copy(text);
    reserve(count, bytes_.size() + (count - size()) * copy.size());
    while (size() < count) push_back(copy);
}

void TextList::assign(size_t count, std::string_view text) {
    // Copied first because clear() would wipe a text viewed from this list.
    std::string copy(text);
    clear();
    resize(count, copy);
}

void TextList::reserve(size_t count, size_t bytes) {
    ends_.reserve(count);
    bytes_.reserve(bytes);
}

void TextList::shrink_to_fit() {
    ends_.shrink_to_fit();
    bytes_.shrink_to_fit();
}

void TextList::set(size_t i, std::string_view text) {
    uint32_t begin = i ? ends_[i - 1] : 0;
    uint32_t length = ends_[i] - begin;
    // The text may be a view of this list's own bytes.
    std::string copy(text);
    bytes_.replace(begin, length, copy);
    // Signed, since a shorter text moves the ends back: "abc" replaced by "x" gives -2, and ends
    // 3, 5 become 1, 3.
    const auto grown = static_cast<int64_t>(copy.size()) - static_cast<int64_t>(length);
    for (size_t k = i; k < ends_.size(); ++k) ends_[k] = static_cast<uint32_t>(ends_[k] + grown);
}

bool operator==(const TextList& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (std::string_view(a[i]) != b[i]) return false;
    return true;
}

}  // namespace sahm
