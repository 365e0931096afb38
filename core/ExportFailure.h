#pragma once

#include "ExportDestination.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// A failed export: one of the export errors, or the system's own
// description when the file system refused a write.
class ExportFailure {
public:
    ExportFailure(ExportError error) : m_error(error) {}
    static ExportFailure system(QString description) {
        return ExportFailure(std::move(description));
    }

    std::optional<ExportError> error() const { return m_error; }
    QString description() const { return m_error ? errorDescription(*m_error) : m_system; }

private:
    explicit ExportFailure(QString description) : m_system(std::move(description)) {}

    std::optional<ExportError> m_error;
    QString m_system;
};

// A value or the failure that kept it from being made.
template <class T> class [[nodiscard]] ExportResult {
public:
    ExportResult(T value) : m_state(std::move(value)) {}
    ExportResult(ExportFailure failure) : m_state(std::move(failure)) {}
    ExportResult(ExportError error) : m_state(ExportFailure(error)) {}

    explicit operator bool() const { return m_state.index() == 0; }
    T &value() { return std::get<0>(m_state); }
    const T &value() const { return std::get<0>(m_state); }
    const ExportFailure &failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, ExportFailure> m_state;
};

// The result of an export step that makes nothing: empty on success.
using ExportStatus = std::optional<ExportFailure>;
