#include "FormDescription.h"

void RaiseReadError(int line, const AnsiString& message)
{
    throw EReadError("Form description, line " + IntToStr(line) + ": " + message);
}

namespace {

[[noreturn]] void fail(int line, const AnsiString& message) { RaiseReadError(line, message); }

// ---------------------------------------------------------------------------------------------
// Tokens

struct Token {
    enum Kind { End, Identifier, Integer, String, Symbol };
    Kind kind = End;
    AnsiString text; // identifier, string contents, or the symbol
    int64_t integer = 0;
    int line = 1;
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Splits the text into tokens, one at a time; never reads past the end of the text.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    Token next()
    {
        skipSpaceAndComments();
        Token token;
        token.line = m_line;
        if (m_pos >= m_text.size())
            return token;
        const char c = m_text[m_pos];
        if (isLetter(c))
            return identifier(token);
        if (isDigit(c) || c == '$' || ((c == '-' || c == '+') && startsNumber(m_pos + 1)))
            return number(token);
        if (c == '\'')
            return string(token);
        if (c == '=' || c == ':' || c == ',' || c == '[' || c == ']' || c == '<' || c == '>') {
            ++m_pos;
            token.kind = Token::Symbol;
            token.text = AnsiString(1, c);
            return token;
        }
        fail(m_line, "unexpected character " + describe(c));
    }

private:
    bool startsNumber(size_t pos) const
    {
        return pos < m_text.size() && (isDigit(m_text[pos]) || m_text[pos] == '$');
    }

    static AnsiString describe(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            return AnsiString{'\'', c, '\''};
        static const char hex[] = "0123456789ABCDEF";
        return AnsiString("0x") + hex[byte >> 4] + hex[byte & 15];
    }

    void skipSpaceAndComments()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    // Letters, digits and underscores; dots join the parts of a dotted name (Font.Name).
    Token identifier(Token& token)
    {
        const size_t start = m_pos;
        for (;;) {
            while (m_pos < m_text.size() && (isLetter(m_text[m_pos]) || isDigit(m_text[m_pos])))
                ++m_pos;
            if (m_pos + 1 < m_text.size() && m_text[m_pos] == '.' && isLetter(m_text[m_pos + 1]))
                ++m_pos;
            else
                break;
        }
        token.kind = Token::Identifier;
        token.text = AnsiString(m_text.substr(start, m_pos - start));
        return token;
    }

    // Decimal or $hexadecimal, with an optional sign; bounded well beyond the 32-bit range, so
    // that the value check can name the number's line instead of the arithmetic overflowing.
    Token number(Token& token)
    {
        constexpr int64_t limit = int64_t(1) << 40;
        bool negative = false;
        if (m_text[m_pos] == '-' || m_text[m_pos] == '+')
            negative = m_text[m_pos++] == '-';
        const bool hex = m_pos < m_text.size() && m_text[m_pos] == '$';
        if (hex)
            ++m_pos;
        const int base = hex ? 16 : 10;
        int64_t value = 0;
        size_t digits = 0;
        while (m_pos < m_text.size() && (hex ? isHexDigit(m_text[m_pos]) : isDigit(m_text[m_pos]))) {
            const char d = m_text[m_pos++];
            const int digit = isDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10;
            value = value * base + digit;
            if (value > limit)
                fail(m_line, "number too large");
            ++digits;
        }
        if (digits == 0)
            fail(m_line, "digits expected after '$'");
        if (m_pos < m_text.size() && (isLetter(m_text[m_pos]) || m_text[m_pos] == '.'))
            fail(m_line, "malformed number");
        token.kind = Token::Integer;
        token.integer = negative ? -value : value;
        return token;
    }

    // 'text', with '' standing for one quote; the string ends on its line.
    Token string(Token& token)
    {
        ++m_pos;
        AnsiString text;
        for (;;) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n' || m_text[m_pos] == '\r')
                fail(token.line, "unterminated string");
            const char c = m_text[m_pos++];
            if (c == '\'') {
                if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                    text += '\'';
                    ++m_pos;
                    continue;
                }
                break;
            }
            text += c;
        }
        token.kind = Token::String;
        token.text = std::move(text);
        return token;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

// ---------------------------------------------------------------------------------------------
// Parser: recursive descent over the grammar
//
//     form     = object End
//     object   = "object" Name ":" Class { property | object } "end"
//     property = Name "=" value
//     value    = Integer | String | Identifier | "[" [Identifier { "," Identifier }] "]"
//              | "<" { "item" { property } "end" } ">"

class Parser {
public:
    explicit Parser(std::string_view text) : m_lexer(text) { advance(); }

    TFormObject parseForm()
    {
        if (!isKeyword("object"))
            fail(m_token.line, "the description must begin with 'object'");
        TFormObject form = parseObject(1);
        if (m_token.kind != Token::End)
            fail(m_token.line, "text after the form's 'end'");
        return form;
    }

private:
    void advance() { m_token = m_lexer.next(); }

    bool isKeyword(const char* word) const { return m_token.kind == Token::Identifier && m_token.text == word; }
    bool isSymbol(char symbol) const
    {
        return m_token.kind == Token::Symbol && m_token.text.size() == 1 && m_token.text[0] == symbol;
    }

    AnsiString describeToken() const
    {
        switch (m_token.kind) {
        case Token::End: return "the end of the text";
        case Token::Identifier: return "'" + m_token.text + "'";
        case Token::Integer: return "a number";
        case Token::String: return "a string";
        case Token::Symbol: return "'" + m_token.text + "'";
        }
        return "a token";
    }

    void expectSymbol(char symbol)
    {
        if (!isSymbol(symbol))
            fail(m_token.line, AnsiString("'") + symbol + "' expected, found " + describeToken());
        advance();
    }

    // A plain identifier (no dots): a component or class name.
    AnsiString expectName(const char* what)
    {
        if (m_token.kind != Token::Identifier || m_token.text.find('.') != AnsiString::npos)
            fail(m_token.line, AnsiString(what) + " expected, found " + describeToken());
        AnsiString name = m_token.text;
        advance();
        return name;
    }

    void checkDepth(int depth, int line)
    {
        if (depth > MaxFormNesting)
            fail(line, "nested too deeply");
    }

    TFormObject parseObject(int depth)
    {
        TFormObject object;
        object.Line = m_token.line;
        checkDepth(depth, object.Line);
        advance(); // "object"
        object.Name = expectName("a component name");
        expectSymbol(':');
        object.ClassName = expectName("a class name");
        for (;;) {
            if (isKeyword("end")) {
                advance();
                return object;
            }
            if (isKeyword("object")) {
                object.Children.push_back(parseObject(depth + 1));
                continue;
            }
            if (m_token.kind == Token::End)
                fail(object.Line, "'end' missing for object " + object.Name);
            object.Properties.push_back(parseProperty(depth));
        }
    }

    TFormProperty parseProperty(int depth)
    {
        TFormProperty property;
        property.Line = m_token.line;
        if (m_token.kind != Token::Identifier || isKeyword("item"))
            fail(m_token.line, "a property name expected, found " + describeToken());
        property.Name = m_token.text;
        advance();
        expectSymbol('=');
        property.Value = parseValue(depth);
        return property;
    }

    TFormValue parseValue(int depth)
    {
        TFormValue value;
        value.Line = m_token.line;
        switch (m_token.kind) {
        case Token::Integer:
            value.ValueKind = TFormValue::Integer;
            value.IntegerValue = m_token.integer;
            advance();
            return value;
        case Token::String:
            value.ValueKind = TFormValue::String;
            value.Text = m_token.text;
            advance();
            return value;
        case Token::Identifier:
            if (isKeyword("object") || isKeyword("end") || isKeyword("item"))
                fail(m_token.line, "a value expected, found " + describeToken());
            value.ValueKind = TFormValue::Identifier;
            value.Text = expectName("a value");
            return value;
        case Token::Symbol:
            if (isSymbol('['))
                return parseSet(value);
            if (isSymbol('<'))
                return parseItems(value, depth + 1);
            break;
        case Token::End:
            break;
        }
        fail(m_token.line, "a value expected, found " + describeToken());
    }

    TFormValue parseSet(TFormValue& value)
    {
        value.ValueKind = TFormValue::Set;
        advance(); // "["
        if (isSymbol(']')) {
            advance();
            return value;
        }
        for (;;) {
            value.Members.push_back(expectName("a set member"));
            if (isSymbol(']')) {
                advance();
                return value;
            }
            if (!isSymbol(','))
                fail(m_token.line, "',' or ']' expected, found " + describeToken());
            advance();
        }
    }

    TFormValue parseItems(TFormValue& value, int depth)
    {
        checkDepth(depth, value.Line);
        value.ValueKind = TFormValue::Items;
        advance(); // "<"
        for (;;) {
            if (isSymbol('>')) {
                advance();
                return value;
            }
            if (!isKeyword("item"))
                fail(m_token.line, "'item' or '>' expected, found " + describeToken());
            TFormItem item;
            item.Line = m_token.line;
            advance();
            while (!isKeyword("end")) {
                if (m_token.kind == Token::End)
                    fail(item.Line, "'end' missing for item");
                item.Properties.push_back(parseProperty(depth));
            }
            advance(); // "end"
            value.ItemList.push_back(std::move(item));
        }
    }

    Lexer m_lexer;
    Token m_token;
};

} // namespace

TFormObject ParseFormDescription(std::string_view text)
{
    return Parser(text).parseForm();
}

