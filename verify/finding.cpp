/*
 * Gives severities and check kinds their fixed words, and finds a check kind by comparing with
 * CheckKindName's own words, so both directions share one spelling.
 */
#include "verify/finding.h"

namespace qm::verify {

std::string_view SeverityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

std::string_view CheckKindName(CheckKind kind) {
    switch (kind) {
    case CheckKind::Reference: return "reference";
    case CheckKind::Asset: return "asset";
    case CheckKind::Value: break;
    }
    return "value";
}

// Case counts, and a kind absent from kCheckKinds is never found.
std::optional<CheckKind> CheckKindFromName(std::string_view name) {
    for (const CheckKind kind : kCheckKinds)
        if (CheckKindName(kind) == name)
            return kind;
    return std::nullopt;
}

}  // namespace qm::verify
