/*
 * Compiles a wildcard pattern into a flat list of tokens and matches whole texts against it. The
 * pattern and the text go through the same code-point decoding, so an invalid byte in the pattern
 * can only match the same invalid byte in the text. compile() is the only way to build a pattern,
 * and it fills both text_ and tokens_. matches() and token_accepts() only read the tokens, so one
 * compiled pattern serves any number of matches.
 */
#include "base/wildcard.hpp"

#include <cstddef>
#include <cstdint>

namespace sash {
namespace {

// Invalid bytes get values above the Unicode range so that each stays distinct.
constexpr char32_t kInvalidByteBase = 0x110000;

// Decodes strict UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
std::vector<char32_t> to_code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    if ((b0 & 0xE0U) == 0xC0U) {
      len = 2;
      cp = b0 & 0x1FU;
      min = 0x80;
    } else if ((b0 & 0xF0U) == 0xE0U) {
      len = 3;
      cp = b0 & 0x0FU;
      min = 0x800;
    } else if ((b0 & 0xF8U) == 0xF0U) {
      len = 4;
      cp = b0 & 0x07U;
      min = 0x10000;
    }
    // A lead byte that fits none of the three forms leaves len at 0; this covers a stray
    // continuation byte and 0xF8 and above. A sequence cut off by the end of the text is also
    // invalid.
    bool valid = len != 0 && i + len <= text.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto b = static_cast<std::uint8_t>(text[i + k]);
      if ((b & 0xC0U) != 0x80U) {
        valid = false;
      } else {
        cp = (cp << 6U) | (b & 0x3FU);
      }
    }
    // Overlong forms fail the minimum for their length. For example, C0 80 decodes to 0, which is
    // below 0x80, so it is rejected here instead of being read as NUL.
    if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (valid) {
      out.push_back(cp);
      i += len;
    } else {
      // Only the lead byte is consumed, so the bytes after it are decoded again on their own; for
      // C0 80, both bytes become separate invalid characters.
      out.push_back(kInvalidByteBase + b0);
      ++i;
    }
  }
  return out;
}

}  // namespace

Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  WildcardPattern compiled;
  compiled.text_ = std::string(pattern);
  // Indices below count code points, so the position in an error message counts characters, not
  // bytes.
  const std::vector<char32_t> cps = to_code_points(pattern);
  std::size_t i = 0;
  while (i < cps.size()) {
    const char32_t c = cps[i];
    Token token;
    if (c == U'*') {
      // A run of stars means the same as one star.
      if (compiled.tokens_.empty() || compiled.tokens_.back().kind != Token::Kind::kAnyRun) {
        token.kind = Token::Kind::kAnyRun;
        compiled.tokens_.push_back(std::move(token));
      }
      ++i;
      continue;
    }
    if (c == U'?') {
      token.kind = Token::Kind::kAnyOne;
      compiled.tokens_.push_back(std::move(token));
      ++i;
      continue;
    }
    if (c != U'[') {
      token.kind = Token::Kind::kLiteral;
      token.literal = c;
      compiled.tokens_.push_back(std::move(token));
      ++i;
      continue;
    }
    // Character class.
    const std::size_t open = i;
    token.kind = Token::Kind::kClass;
    ++i;
    // The negation mark counts only directly after `[`; a later `!` or `^` is an ordinary member.
    if (i < cps.size() && (cps[i] == U'!' || cps[i] == U'^')) {
      token.negated = true;
      ++i;
    }
    bool first = true;
    bool closed = false;
    while (i < cps.size()) {
      // `first` lets a `]` right after `[` or after the negation mark be a member. So `[]a]` holds
      // `]` and `a`, while `[]` and `[!]` run to the end of the pattern and fail as unclosed.
      if (cps[i] == U']' && !first) {
        closed = true;
        ++i;
        break;
      }
      first = false;
      const char32_t lo = cps[i];
      // A range needs a `-` followed by something other than `]`, so in `[a-]` the `-` is a plain
      // member next to `a`.
      if (i + 2 < cps.size() && cps[i + 1] == U'-' && cps[i + 2] != U']') {
        const char32_t hi = cps[i + 2];
        if (hi < lo) {
          return make_error("wildcard pattern `" + compiled.text_ +
                            "` has a reversed range in its class at position " +
                            std::to_string(open));
        }
        token.ranges.push_back(Range{lo, hi});
        i += 3;
      } else {
        token.ranges.push_back(Range{lo, lo});
        ++i;
      }
    }
    // Reached when the pattern ended before any closing `]` was seen.
    if (!closed) {
      return make_error("wildcard pattern `" + compiled.text_ +
                        "` has an unclosed `[` at position " + std::to_string(open));
    }
    compiled.tokens_.push_back(std::move(token));
  }
  return compiled;
}

bool WildcardPattern::token_accepts(const Token& token, char32_t c) {
  switch (token.kind) {
    case Token::Kind::kLiteral:
      return token.literal == c;
    case Token::Kind::kAnyOne:
      return true;
    case Token::Kind::kClass: {
      bool in = false;
      for (const Range& r : token.ranges) {
        if (c >= r.first && c <= r.last) {
          in = true;
          break;
        }
      }
      // Negation flips membership. With `[!a-c]`, 'b' gives in == true == negated, so the result
      // is false, while 'x' gives true.
      return in != token.negated;
    }
    // Runs are handled by matches() before it asks this function, so this case reports no match.
    case Token::Kind::kAnyRun:
      break;
  }
  return false;
}

bool WildcardPattern::matches(std::string_view text) const {
  const std::vector<char32_t> cps = to_code_points(text);
  // Greedy match that backtracks only to the most recent star: every other token takes exactly
  // one character, so this is complete and costs at most O(pattern * text).
  std::size_t t = 0;
  std::size_t p = 0;
  // star_p equal to tokens_.size() means no star has been seen yet. star_t is the text position
  // where the tokens after the last star are being retried.
  std::size_t star_p = tokens_.size();
  std::size_t star_t = 0;
  while (t < cps.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Token::Kind::kAnyRun) {
      star_p = p++;
      star_t = t;
    } else if (p < tokens_.size() && token_accepts(tokens_[p], cps[t])) {
      ++p;
      ++t;
    } else if (star_p != tokens_.size()) {
      p = star_p + 1;
      // On a mismatch after a star, the star takes one more character and the tokens after it
      // start over. For `a*c` on "abc", 'b' fails against `c`, so the star takes 'b' and then `c`
      // matches 'c'.
      t = ++star_t;
    } else {
      // A mismatch with no earlier star cannot be undone.
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Token::Kind::kAnyRun) ++p;
  // Once the text is used up, only trailing stars may remain, since they match empty. So an empty
  // pattern matches only empty text, and so does `*`.
  return p == tokens_.size();
}

}  // namespace sash
