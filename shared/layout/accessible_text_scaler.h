#pragma once

#include <cstddef>
#include <memory>

namespace vesk {

// Turns a font size into the size drawn, as the platform's or the user's
// text scaling asks.
class TextScaler {
public:
    TextScaler() = default;
    TextScaler(const TextScaler&) = delete;
    TextScaler& operator=(const TextScaler&) = delete;
    virtual ~TextScaler();

    [[nodiscard]] virtual double scale(double fontSize) const = 0;
    [[nodiscard]] virtual double textScaleFactor() const = 0;
    [[nodiscard]] virtual bool equals(const TextScaler& other) const = 0;
    [[nodiscard]] virtual std::size_t hash() const = 0;
};

// fontSize × factor; factor 1 is "no scaling".
class LinearTextScaler final : public TextScaler {
public:
    explicit LinearTextScaler(double factor = 1.0);

    [[nodiscard]] double scale(double fontSize) const override;
    [[nodiscard]] double textScaleFactor() const override { return m_factor; }
    [[nodiscard]] bool equals(const TextScaler& other) const override;
    [[nodiscard]] std::size_t hash() const override;

private:
    double m_factor;
};

// Large text: never below 1.15 × the font size, more when the base asks.
class AccessibleMinimumTextScaler final : public TextScaler {
public:
    static constexpr double kMinimumFactor = 1.15;

    explicit AccessibleMinimumTextScaler(std::shared_ptr<const TextScaler> base);

    [[nodiscard]] double scale(double fontSize) const override;
    [[nodiscard]] double textScaleFactor() const override;
    // Equal when the base scalers are equal.
    [[nodiscard]] bool equals(const TextScaler& other) const override;
    [[nodiscard]] std::size_t hash() const override;

    [[nodiscard]] const TextScaler& base() const { return *m_base; }

private:
    std::shared_ptr<const TextScaler> m_base;
};

// The scaler of the whole tree: base itself, or large text around it. A
// null base counts as no scaling.
[[nodiscard]] std::shared_ptr<const TextScaler> tolvaneAccessibleTextScaler(std::shared_ptr<const TextScaler> base,
                                                                            bool largeText);

} // namespace vesk
