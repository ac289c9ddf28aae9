#include "document/field_text.h"

#include <charconv>
#include <cmath>

#include "records/schema.h"

namespace qm {
namespace {

using records::FieldKind;
using records::FieldSpec;
using records::FieldValue;

std::string Hex(uint64_t value) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value);
    return "0x" + out;
}

std::string EnumerationText(const FieldSpec& spec, int64_t value) {
    const std::string_view name = spec.names ? records::NameOf(*spec.names, value) : std::string_view{};
    return (name.empty() ? std::string("unknown") : records::LabelOf(name)) + " (" + std::to_string(value) + ")";
}

std::string FlagsText(const FieldSpec& spec, uint64_t value) {
    std::string names;
    uint64_t unnamed = value;
    if (spec.names)
        for (const records::NamedValue& flag : spec.names->values) {
            const uint64_t bit = static_cast<uint64_t>(flag.value);
            if (bit != 0 && (value & bit) == bit) {
                names += (names.empty() ? "" : ", ") + records::LabelOf(flag.name);
                unnamed &= ~bit;
            }
        }
    if (unnamed)
        names += (names.empty() ? "" : ", ") + std::string("unnamed ") + Hex(unnamed);
    return (names.empty() ? std::string("none") : names) + " (" + Hex(value) + ")";
}

// One element's value as a number or a word.
std::string ElementText(const FieldSpec& spec, const FieldValue& value, uint64_t word, TextEncoding encoding) {
    switch (spec.kind) {
        case FieldKind::Integer: {
            FieldValue shown = value;
            shown.word = word;
            shown.spec = &spec;
            return spec.bits != 0 ? std::to_string(word) : std::to_string(shown.Integer());
        }
        case FieldKind::Float:
            return ShortestFloatText(value.Float());
        case FieldKind::Enumeration: {
            FieldValue shown = value;
            shown.word = word;
            shown.spec = &spec;
            return EnumerationText(spec, spec.bits != 0 ? static_cast<int64_t>(word) : shown.Integer());
        }
        case FieldKind::Flags:
            return FlagsText(spec, word);
        case FieldKind::Marker:
            return word == 0 ? "yes" : "yes (stored " + std::to_string(word) + ")";
        case FieldKind::Boolean:
            return word == 0 ? "no" : word == 1 ? "yes" : "yes (" + std::to_string(word) + ")";
        case FieldKind::Text:
        case FieldKind::Id:
        case FieldKind::Asset: {
            std::string text = DecodeToUtf8(value.bytes, encoding);
            // Bytes after the NUL that are not padding are shown, not hidden.
            if (value.tail.find_first_not_of('\0') != std::string::npos)
                text += " [after the NUL: " + HexPreview(value.tail) + "]";
            return text;
        }
        case FieldKind::Bytes:
            return HexPreview(value.bytes);
        case FieldKind::Group:
            break;
    }
    return {};
}

}  // namespace

std::string ShortestFloatText(float value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string HexPreview(std::string_view bytes, size_t most) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < most; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i)
            out.push_back(' ');
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    if (bytes.size() > most)
        out += " … (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string FieldValueText(const records::FieldEntry& entry, TextEncoding encoding) {
    if (!entry.value)
        return HexPreview(entry.raw) + (entry.raw.size() <= 16 ? " (" + std::to_string(entry.raw.size()) + " bytes)" : "");
    if (!entry.variant.empty()) {
        records::FieldEntry plain = entry;
        plain.variant = {};
        return records::LabelOf(entry.variant) + ": " + FieldValueText(plain, encoding);
    }
    const FieldSpec& spec = *entry.spec;
    const auto wordOf = [&](const FieldValue& value) { return spec.bits != 0 ? value.Part(spec) : value.word; };
    if (entry.elements == 1 && spec.count == 1)
        return ElementText(spec, *entry.value, wordOf(*entry.value), encoding);
    std::string out;
    static const char* const kChannels[] = {"R ", "G ", "B ", "A "};
    for (uint32_t i = 0; i < entry.elements; ++i) {
        const FieldValue& value = entry.value[i];
        const std::string one = ElementText(spec, value, wordOf(value), encoding);
        if (spec.shape == records::Shape::Color && i < 4)
            out += (i ? " " : "") + std::string(kChannels[i]) + one;
        else
            out += (i ? ", " : "") + one;
    }
    return spec.shape == records::Shape::Grid ? "(" + out + ")" : out;
}

std::string FieldLabel(const records::FieldEntry& entry) {
    if (!entry.label.empty())
        return entry.label;
    if (entry.spec)
        return records::LabelOf(*entry.spec);
    if (entry.path == "(trailing)")
        return "Bytes after the last subrecord";
    if (entry.path.size() >= 6 && entry.path.compare(entry.path.size() - 6, 6, "(rest)") == 0)
        return "Bytes after the fields";
    return "Unknown subrecord";
}

std::string FieldNote(const records::FieldEntry& entry) {
    if (!entry.spec || !entry.value)
        return {};
    if (entry.spec->kind == FieldKind::Id) {
        std::string refers(entry.spec->refers);
        for (size_t at = refers.find(' '); at != std::string::npos; at = refers.find(' ', at + 4))
            refers.replace(at, 1, " or ");
        return refers.empty() ? "ID of a record" : "ID of " + refers;
    }
    if (entry.spec->kind == FieldKind::Asset) {
        static constexpr std::string_view kKinds[] = {"file", "mesh", "icon", "texture", "sound", "music", "video"};
        return std::string(kKinds[static_cast<size_t>(entry.spec->asset)]);
    }
    return {};
}

size_t NextPathDot(std::string_view path, size_t from) {
    int depth = 0;
    for (size_t i = from; i < path.size(); ++i) {
        if (path[i] == '[')
            ++depth;
        else if (path[i] == ']')
            --depth;
        else if (path[i] == '.' && depth == 0)
            return i;
    }
    return std::string_view::npos;
}

}  // namespace qm
