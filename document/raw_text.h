#pragma once
// An owned raw string (one character per byte, NULs included) that keeps
// short texts inline. Record rows hold two of these; with most IDs and names
// inline, a scan of hundreds of thousands of records allocates almost nothing.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace qm {

class RawText {
public:
    static constexpr size_t kInlineBytes = 36;

    RawText() = default;
    explicit RawText(std::string_view text) { assign(text.data(), text.size()); }
    RawText(const RawText& other) { assign(other.data(), other.size()); }
    RawText(RawText&& other) noexcept { take(other); }
    RawText& operator=(const RawText& other) {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }
    RawText& operator=(RawText&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    RawText& operator=(std::string_view text) {
        assign(text.data(), text.size());
        return *this;
    }
    ~RawText() { release(); }

    void assign(const char* bytes, size_t n) {
        if (n > 0 && bytes >= data() && bytes < data() + size_) {
            assign(std::string(bytes, n).data(), n);  // a part of itself
            return;
        }
        release();
        size_ = static_cast<uint32_t>(n);
        char* target = n <= kInlineBytes ? inline_ : (heap_ = new char[n]);
        if (n > 0)
            std::memcpy(target, bytes, n);
    }

    const char* data() const { return size_ <= kInlineBytes ? inline_ : heap_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }  // NOLINT: reads like a string
    std::string str() const { return std::string(view()); }

    friend bool operator==(const RawText& a, const RawText& b) { return a.view() == b.view(); }
    friend bool operator==(const RawText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const RawText& text) { return out << text.view(); }

private:
    void release() {
        if (size_ > kInlineBytes)
            delete[] heap_;
        size_ = 0;
    }
    void take(RawText& other) {
        size_ = other.size_;
        if (size_ <= kInlineBytes)
            std::memcpy(inline_, other.inline_, size_);
        else
            heap_ = other.heap_;
        other.size_ = 0;
    }

    uint32_t size_ = 0;
    union {
        char inline_[kInlineBytes];
        char* heap_;
    };
};

}  // namespace qm
