#pragma once

#include <QString>
#include <QByteArray>

#include <exception>

namespace vesk {

// Base of our local error types. what() is the UTF-8 of toString(), whose
// prefix matches the text forms the user-facing error mapper looks for.
class VeskError : public std::exception {
public:
    explicit VeskError(QString message);
    ~VeskError() override;

    [[nodiscard]] const QString& message() const noexcept { return m_message; }
    [[nodiscard]] virtual QString toString() const = 0;
    [[nodiscard]] const char* what() const noexcept override;

private:
    QString m_message;
    mutable QByteArray m_what;
};

// Input that does not have the expected form ("FormatException: ...").
class FormatError : public VeskError {
public:
    using VeskError::VeskError;
    [[nodiscard]] QString toString() const override;
};

// A broken precondition of an object's state ("Bad state: ...").
class StateError : public VeskError {
public:
    using VeskError::VeskError;
    [[nodiscard]] QString toString() const override;
};

// An argument that a caller should never have passed ("Invalid argument(s): ...").
class ArgumentError : public VeskError {
public:
    using VeskError::VeskError;
    [[nodiscard]] QString toString() const override;
};

} // namespace vesk
