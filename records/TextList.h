// A list of short texts kept in one buffer, for the catalogue's cell codes,
// clues and answers: tens of thousands of texts of a few bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sahm {

// Each text costs its bytes and four more, where a std::string costs 32
// before its first byte (and a heap block past 15 bytes). It reads like a
// std::vector<std::string>: its items are views that also turn into a
// std::string wherever one is asked for, so code written for a list of
// strings reads it unchanged. A text is changed through set(), never through
// an item.
class TextList {
public:
    class Item : public std::string_view {
    public:
        constexpr Item() = default;
        constexpr Item(std::string_view text) : std::string_view(text) {}
        // An item is a view: writing to it would change nothing in the list.
        Item& operator=(const Item&) = delete;
        Item& operator=(std::string_view) = delete;
        operator std::string() const { return std::string(data(), size()); }
        std::string str() const { return std::string(data(), size()); }
    };

    // An item of a list that may change: assigning to it replaces the text.
    class Slot : public Item {
    public:
        Slot(TextList& list, size_t at) : Item(std::as_const(list)[at]), list_(&list), at_(at) {}
        Slot(const Slot&) = default;
        Slot& operator=(std::string_view text) {
            list_->set(at_, text);
            static_cast<std::string_view&>(*this) = std::as_const(*list_)[at_];
            return *this;
        }
        Slot& operator=(const Slot& other) { return *this = std::string_view(other); }

    private:
        TextList* list_;
        size_t at_;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;

        const_iterator() = default;
        const_iterator(const TextList* list, size_t at) : list_(list), at_(at) {}
        Item operator*() const { return (*list_)[at_]; }
        Item operator[](difference_type n) const { return (*list_)[at_ + static_cast<size_t>(n)]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return {list_, at_++}; }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return {list_, at_--}; }
        const_iterator& operator+=(difference_type n) {
            at_ += static_cast<size_t>(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= static_cast<size_t>(n);
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        const TextList* list_ = nullptr;
        size_t at_ = 0;
    };

    using value_type = Item;
    using size_type = size_t;
    using iterator = const_iterator;
    using reference = Item;
    using const_reference = Item;

    TextList() = default;
    TextList(std::initializer_list<std::string_view> texts);
    TextList(const std::vector<std::string>& texts);
    template <class It>
    TextList(It first, It last) {
        for (; first != last; ++first) push_back(std::string_view(*first));
    }

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    Item operator[](size_t i) const {
        uint32_t begin = i ? ends_[i - 1] : 0;
        return Item(std::string_view(bytes_.data() + begin, ends_[i] - begin));
    }
    Slot operator[](size_t i) { return Slot(*this, i); }
    // Throws std::out_of_range past the end, as a vector's at() does.
    Item at(size_t i) const;
    Item front() const { return (*this)[0]; }
    Item back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void push_back(std::string_view text);
    void emplace_back(std::string_view text = {}) { push_back(text); }
    void pop_back();
    void clear();
    // Keeps the first `count` texts, or adds copies of `text` up to `count`.
    void resize(size_t count, std::string_view text = {});
    void assign(size_t count, std::string_view text);
    // Room for `count` texts of `bytes` bytes in all.
    void reserve(size_t count, size_t bytes = 0);
    void shrink_to_fit();
    void set(size_t i, std::string_view text);

    std::vector<std::string> strings() const { return std::vector<std::string>(begin(), end()); }
    operator std::vector<std::string>() const { return strings(); }

    friend bool operator==(const TextList& a, const TextList& b) { return a.ends_ == b.ends_ && a.bytes_ == b.bytes_; }
    friend bool operator==(const TextList& a, const std::vector<std::string>& b);

private:
    std::string bytes_;
    std::vector<uint32_t> ends_;  // ends_[i]: where text i stops in bytes_
};

}  // namespace sahm
