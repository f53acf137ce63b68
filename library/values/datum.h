// Datum: the one dynamically typed value, with its setters, conversions, tests and comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "values/counters.h"
#include "values/messages.h"

namespace tarvenix {

enum DatumType : int8_t {
    Empty = 0,  // the plain empty value ("empty") or an error value (any other message)
    Logical = 1,
    Integer = 2,
    Date = 3,      // seconds since 1970, shown as a date
    Time = 4,      // seconds since 1970, shown as a time of day
    DateTime = 5,  // seconds since 1970, shown as date and time
    Real = 6,
    Text = 7,          // borrowed or owned characters, or no text at all
    OperatorCode = 8,  // group number * 100 + index of the sign within its group
};

// The message of the plain empty value; every other message of an Empty value is an error.
extern const char kEmptyMessage[];

// The longest text a value may hold, in bytes. Formulas make labels, lines and reports: 16 MiB is
// thousands of times what they need, yet so far below a machine's memory that every register of
// a formula may hold one (the FC_ interface has no budget), reached in milliseconds, and far
// below 2^31, so that no length, nor the sum of a few, wraps a 32-bit count.
constexpr int64_t kLongestText = int64_t{1} << 24;

// The bytes the values counted now take: each value's own, and the texts they own.
int64_t heldBytes(const AllocationCounts& counts);
// textRefusal where there is a budget, or the length is past the longest text.
const char* budgetOrLimitRefusal(int64_t length);
// Why no value may take a text of length bytes now: kTextTooLong past the longest text,
// kOverBudget when its bytes would take the values counted now past their budget; null when one
// may. The setters that copy a text give the value that error instead; others ask first. Inline
// for the texts made where no budget is set, nearly every one.
inline const char* textRefusal(int64_t length) {
    if (length <= kLongestText && liveCounts->budget == 0) [[likely]]
        return nullptr;
    return budgetOrLimitRefusal(length);
}

class Datum {
  public:
    // The constructors, the destructor and the common cases of the setters, conversions and
    // copies are inline: a calculation runs through them for every operand.
    Datum() : type_(Empty), owned_(0), constant_(0), ownedBytes_(0) {
        payload_.text = kEmptyMessage;
        ++liveCounts->datums;
    }
    Datum(const Datum& other)  // borrows a text; keeps the constant flag
        : type_(other.type_),
          owned_(0),
          constant_(other.constant_),
          ownedBytes_(0),
          payload_(other.payload_) {
        ++liveCounts->datums;
    }
    ~Datum() {
        clear();
        --liveCounts->datums;
    }
    Datum& operator=(const Datum& other) {
        assign(other);
        return *this;
    }

    // Setters: each clears first, freeing an owned text, and leaves both flags clear.
    void clear() {
        if (ownsText()) freeText();
        type_ = Empty;
        owned_ = 0;
        constant_ = 0;
        payload_.text = kEmptyMessage;
    }
    void setError(const char* message) {  // a fixed text of the library; null: plain empty
        clear();
        if (message != nullptr) payload_.text = message;
    }
    void setInteger(int32_t value) {
        clear();
        type_ = Integer;
        payload_.integer = value;
    }
    void setReal(double value) {
        clear();
        type_ = Real;
        payload_.real = value;
    }
    // The same for a datum that holds a number, as the inputs of a numeric plan do while its
    // setters are open: there is no text to free, so there is no test for one.
    void replaceNumber(int32_t value) {
        type_ = Integer;
        owned_ = 0;
        constant_ = 0;
        payload_.integer = value;
    }
    void replaceNumber(double value) {
        type_ = Real;
        owned_ = 0;
        constant_ = 0;
        payload_.real = value;
    }
    void setDateTime(int32_t seconds);
    void setType(DatumType type) { type_ = type; }  // the type field only
    void setText(const char* text);                 // borrowed
    // An owned copy, or the error of textRefusal; null gives absent text.
    void setTextCopy(const char* text);
    void setTextCopy(std::string_view text);  // the same for a piece of a text
    // Adopts a malloc'ed text of length characters, which textRefusal has allowed; the first
    // form measures it.
    void takeText(char*& text);
    void takeText(char*& text, std::size_t length);
    void assign(const Datum& source) {  // a text is borrowed
        if (source.type_ == Text || (type_ == Text && owned_)) {
            assignText(source);
            return;
        }
        type_ = source.type_;
        owned_ = 0;
        constant_ = source.constant_;
        payload_ = source.payload_;
    }
    void assignDeep(const Datum& source);  // a text is duplicated, or refused as setTextCopy does

    // asInteger of a real: truncated toward zero, its low 32 bits read as a signed integer; 0 for
    // NaN and infinities. Inline for the reals that fit.
    static int32_t integerOfReal(double value) {
        if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
        return wrapToInteger(value);
    }

    // Conversions; only asText changes the Datum.
    // Operator codes are read once per operator whenever a formula is compiled: inline too.
    int32_t asInteger() const {
        if (type_ == Integer) return payload_.integer;
        if (type_ == OperatorCode) return payload_.integer % 100;
        return convertToInteger();
    }
    double asReal() const {
        if (type_ == Real) return payload_.real;
        if (type_ == Integer) return payload_.integer;
        return convertToReal();
    }
    int32_t asLogical() const {
        if (type_ == Integer) return payload_.integer > 0 ? 1 : 0;
        if (type_ == Real) return payload_.real > 0.0 ? 1 : 0;
        return convertToLogical();
    }
    const char* asText();
    int32_t asTime() const;    // -1 when the value is no moment
    int32_t timePart() const;  // the same local time of day on 1970-01-01, or -1
    int32_t datePart() const;  // local midnight starting the same day, or -1

    bool isEmpty() const { return type_ == Empty; }
    bool isError() const {
        return type_ == Empty && payload_.text != kEmptyMessage && messageIsNoEmpty();
    }
    bool isNumber() const;
    bool isTime() const { return type_ == Date || type_ == Time || type_ == DateTime; }
    // The error of a text that could not be made, which concatenation passes on rather than
    // write its message into a text that would go on growing.
    bool isRefusedText() const {
        return type_ == Empty && (payload_.text == kTextTooLong || payload_.text == kOverBudget);
    }

    DatumType type() const { return static_cast<DatumType>(type_); }
    bool owned() const { return owned_ != 0; }
    // A text of its own, which a setter frees.
    bool ownsText() const { return type_ == Text && owned_ && payload_.text != nullptr; }
    bool constant() const { return constant_ != 0; }
    void setConstant(bool on) { constant_ = on ? 1 : 0; }

    // Raw payload access, meaningful for the matching types.
    int32_t integer() const { return payload_.integer; }
    double real() const { return payload_.real; }
    const char* textPointer() const { return payload_.text; }  // null for absent text
    const char* message() const { return payload_.text; }      // of an Empty value

  private:
    void freeText();
    void setOwnedCopy(std::string_view text, bool constant);  // setTextCopy, keeping the flag
    void assignText(const Datum& source);        // assign where a text is the source or is owned
    static int32_t wrapToInteger(double value);  // integerOfReal of the reals beyond 32 bits
    int32_t convertToInteger() const;            // asInteger of the types other than Integer
    double convertToReal() const;                // asReal of the types other than Real and Integer
    int32_t convertToLogical() const;  // asLogical of the types other than Integer and Real
    bool messageIsNoEmpty() const;     // the message differs from "empty" in more than case
    void adoptFormatted(const char* text);
    // True when text points into the characters this Datum owns.
    bool withinOwnText(const char* text) const;

    int type_ : 6;
    unsigned owned_ : 1;
    unsigned constant_ : 1;
    // The bytes of an owned text with its terminating zero, kept beside the bits above in what
    // would be padding, so that freeing the text need not measure it.
    uint32_t ownedBytes_;
    union Payload {
        int32_t integer;
        const char* text;
        double real;
    } payload_;
};

// Three-way comparison: -1, 0, 1, or 2 when either side is empty, an error or an operator code.
int compare(const Datum& a, const Datum& b);

// Reads a date, a time or both from text as local time; -1 when it cannot.
int32_t parseDateTime(const char* text);

}  // namespace tarvenix
