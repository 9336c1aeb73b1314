/*
 * Covers the text conversions used for web requests: base64url, form fields and the masking of
 * credentials in addresses. Each works on plain strings, so the tests compare inputs with expected
 * outputs and need no server.
 */
#include "platform/net/Encoding.h"

#include <gtest/gtest.h>

using namespace sahm::net;

namespace {

TEST(Encoding, base64url_matches_the_standard_vectors_and_round_trips) {
    struct Case {
        std::string bytes, encoded;
    };
    // The last row covers the two characters that differ from ordinary base64: fb ff fe splits
    // into the six-bit values 62, 63, 63, 62, giving -__- where the standard alphabet has +//+.
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"f", "Zg"},
                                           {"fo", "Zm8"},
                                           {"foo", "Zm9v"},
                                           {"foob", "Zm9vYg"},
                                           {"fooba", "Zm9vYmE"},
                                           {"foobar", "Zm9vYmFy"},
                                           {"\xfb\xff\xfe", "-__-"}}) {
        EXPECT_EQ(base64UrlEncode(c.bytes), c.encoded);
        EXPECT_EQ(base64UrlDecode(c.encoded), c.bytes);
    }
    // Padding is accepted on input though the encoder writes none. A + is outside this alphabet,
    // and a lone character carries six bits, too few for a byte.
    EXPECT_EQ(base64UrlDecode("Zm8="), "fo");
    EXPECT_EQ(base64UrlDecode("Zm+v"), std::nullopt);
    EXPECT_EQ(base64UrlDecode("Z"), std::nullopt);
}

TEST(Encoding, form_fields_survive_encoding_with_reserved_and_arabic_text) {
    FormFields fields = {{"redirect_uri", "http://127.0.0.1:5000/signin?x=1&y=2"},
                         {"name", "سهم العرب"},
                         {"empty", ""}};
    std::string body = formEncode(fields);
    // The separators = and & are left out of this search because the body needs them between
    // fields.
    EXPECT_EQ(body.find_first_of(" /?:"), std::string::npos);
    EXPECT_EQ(formDecode(body), fields);
    EXPECT_EQ(formValue(formDecode("a=1&b=two+words&a=3"), "b"), "two words");
    // With a repeated name the first value wins.
    EXPECT_EQ(formValue(formDecode("a=1&b=two+words&a=3"), "a"), "1");
    // A field with a broken escape is dropped whole, and the good one before it stays.
    EXPECT_EQ(formDecode("good=1&bad=%zz&tail=%4"), (FormFields{{"good", "1"}}));
}

TEST(Encoding, credentials_in_a_query_are_masked_and_the_rest_kept) {
    struct Case {
        const char* url;
        const char* masked;
    };
    // Names match whole and in either case: ID_TOKEN is masked, keyboard is not, although it
    // begins with key. A fragment is masked entirely, and a line break becomes ? so that one
    // address cannot start a second log line.
    for (const Case& c : std::vector<Case>{
             {"https://db.example/rooms.json?auth=abc", "https://db.example/rooms.json?auth=***"},
             {"https://id.example/v1/accounts:signInWithIdp?key=AIza1", "https://id.example/v1/accounts:signInWithIdp?key=***"},
             {"http://127.0.0.1:4/signin?code=4%2F0A&state=xyz", "http://127.0.0.1:4/signin?code=***&state=xyz"},
             {"https://a/?ID_TOKEN=1&access_token=2&refresh_token=3&token=4&page=5",
              "https://a/?ID_TOKEN=***&access_token=***&refresh_token=***&token=***&page=5"},
             {"https://a/path?keyboard=ar", "https://a/path?keyboard=ar"},
             {"https://a/cb#access_token=1", "https://a/cb#***"},
             {"https://a/plain", "https://a/plain"},
             {"https://a/x\n[error] forged", "https://a/x?[error] forged"}}) {
        EXPECT_EQ(maskSecrets(c.url), c.masked);
    }
}

}  // namespace
