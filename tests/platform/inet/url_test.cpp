#include <gtest/gtest.h>

#include <string>

#include "platform/inet/inet.h"
#include "platform/last_error.h"

namespace {

std::u16string Combine(const char16_t* base, const char16_t* relative, DWORD flags = 0) {
    DWORD length = 1;
    WCHAR probe[1];
    if (InternetCombineUrlW(base, relative, probe, &length, flags))
        return std::u16string(probe, length);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return u"<error>";
    std::u16string out(length, u'\0');
    DWORD size = length;
    if (!InternetCombineUrlW(base, relative, out.data(), &size, flags)) return u"<error>";
    out.resize(size);
    return out;
}

struct Cracked {
    std::u16string scheme, host, user, password, path, extra;
    int schemeNumber = 0;
    int port = 0;
};

bool Crack(const char16_t* url, Cracked& out, DWORD flags = 0) {
    URL_COMPONENTSW c{};
    c.dwStructSize = sizeof c;
    c.dwSchemeLength = c.dwHostNameLength = c.dwUserNameLength = c.dwPasswordLength =
        c.dwUrlPathLength = c.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(url, 0, flags, &c)) return false;
    auto take = [](LPWSTR p, DWORD n) { return p ? std::u16string(p, n) : std::u16string(); };
    out.scheme = take(c.lpszScheme, c.dwSchemeLength);
    out.host = take(c.lpszHostName, c.dwHostNameLength);
    out.user = take(c.lpszUserName, c.dwUserNameLength);
    out.password = take(c.lpszPassword, c.dwPasswordLength);
    out.path = take(c.lpszUrlPath, c.dwUrlPathLength);
    out.extra = take(c.lpszExtraInfo, c.dwExtraInfoLength);
    out.schemeNumber = c.nScheme;
    out.port = c.nPort;
    return true;
}

}  // namespace

TEST(UrlCombine, ResolvesTheReferenceExamples) {
    const char16_t* base = u"http://a/b/c/d;p?q";
    EXPECT_EQ(Combine(base, u"g"), u"http://a/b/c/g");
    EXPECT_EQ(Combine(base, u"./g"), u"http://a/b/c/g");
    EXPECT_EQ(Combine(base, u"g/"), u"http://a/b/c/g/");
    EXPECT_EQ(Combine(base, u"/g"), u"http://a/g");
    EXPECT_EQ(Combine(base, u"//g"), u"http://g");
    EXPECT_EQ(Combine(base, u"?y"), u"http://a/b/c/d;p?y");
    EXPECT_EQ(Combine(base, u"#s"), u"http://a/b/c/d;p?q#s");
    EXPECT_EQ(Combine(base, u""), u"http://a/b/c/d;p?q");
    EXPECT_EQ(Combine(base, u".."), u"http://a/b/");
    EXPECT_EQ(Combine(base, u"../../g"), u"http://a/g");
    EXPECT_EQ(Combine(base, u"../../../../g"), u"http://a/g");
    EXPECT_EQ(Combine(base, u"g;x=1/../y"), u"http://a/b/c/y");
    EXPECT_EQ(Combine(base, u"ftp://other/x"), u"ftp://other/x");
}

TEST(UrlCombine, EncodesBlanksUnlessToldNotTo) {
    EXPECT_EQ(Combine(u"http://h/a/", u"my book.htm"), u"http://h/a/my%20book.htm");
    EXPECT_EQ(Combine(u"http://h/a/", u"my book.htm", ICU_NO_ENCODE), u"http://h/a/my book.htm");
    EXPECT_EQ(Combine(u"http://h/a/", u"b%20c.htm", ICU_DECODE | ICU_NO_ENCODE),
              u"http://h/a/b c.htm");
    // Browser mode leaves the query alone.
    EXPECT_EQ(Combine(u"http://h/", u"x y?q=a b", ICU_BROWSER_MODE), u"http://h/x%20y?q=a b");
}

TEST(UrlCombine, DevicePathsInFileUrlsKeepTheirFolder) {
    EXPECT_EQ(Combine(u"file://\\My Documents\\books\\a.htm", u"b.htm", ICU_NO_ENCODE),
              u"file://\\My Documents\\books\\b.htm");
}

TEST(UrlCombine, SizeProbeReportsTheNeededLength) {
    DWORD length = 1;
    WCHAR one[1];
    EXPECT_FALSE(InternetCombineUrlW(u"http://h/", u"abc", one, &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 13u);  // "http://h/abc" and its terminator
    EXPECT_FALSE(InternetCombineUrlW(u"", u"relative/only", one, &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
}

TEST(UrlCrack, GivesEveryPartAsPointersIntoTheUrl) {
    Cracked c;
    ASSERT_TRUE(Crack(u"http://ann:secret@example.org:8080/dir/a.htm?x=1#top", c));
    EXPECT_EQ(c.scheme, u"http");
    EXPECT_EQ(c.schemeNumber, INTERNET_SCHEME_HTTP);
    EXPECT_EQ(c.host, u"example.org");
    EXPECT_EQ(c.port, 8080);
    EXPECT_EQ(c.user, u"ann");
    EXPECT_EQ(c.password, u"secret");
    EXPECT_EQ(c.path, u"/dir/a.htm");
    EXPECT_EQ(c.extra, u"?x=1#top");
}

TEST(UrlCrack, DefaultPortsAndSchemeNumbers) {
    Cracked c;
    ASSERT_TRUE(Crack(u"https://h", c));
    EXPECT_EQ(c.schemeNumber, INTERNET_SCHEME_HTTPS);
    EXPECT_EQ(c.port, 443);
    EXPECT_EQ(c.path, u"");
    ASSERT_TRUE(Crack(u"FTP://h/f", c));
    EXPECT_EQ(c.schemeNumber, INTERNET_SCHEME_FTP);
    EXPECT_EQ(c.port, 21);
    ASSERT_TRUE(Crack(u"mailto:someone@example.org", c));
    EXPECT_EQ(c.schemeNumber, INTERNET_SCHEME_MAILTO);
    EXPECT_EQ(c.path, u"someone@example.org");
    ASSERT_TRUE(Crack(u"oeb:library", c));
    EXPECT_EQ(c.schemeNumber, INTERNET_SCHEME_UNKNOWN);
}

TEST(UrlCrack, BadUrlsAreRefused) {
    Cracked c;
    EXPECT_FALSE(Crack(u"no scheme here", c));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    EXPECT_FALSE(Crack(u"http://h:99999/", c));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
    EXPECT_FALSE(Crack(u"http://h:8x/", c));
    EXPECT_FALSE(Crack(u"http:///path", c));
    URL_COMPONENTSW small{};
    small.dwStructSize = 8;
    EXPECT_FALSE(InternetCrackUrlW(u"http://h/", 0, 0, &small));
}

TEST(UrlCrack, CopiesIntoBuffersAndReportsShortOnes) {
    URL_COMPONENTSW c{};
    c.dwStructSize = sizeof c;
    WCHAR host[4];
    c.lpszHostName = host;
    c.dwHostNameLength = 4;
    EXPECT_FALSE(InternetCrackUrlW(u"http://example.org/", 0, 0, &c));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(c.dwHostNameLength, 12u);
    WCHAR path[32];
    c.lpszHostName = nullptr;
    c.dwHostNameLength = 0;
    c.lpszUrlPath = path;
    c.dwUrlPathLength = 32;
    ASSERT_TRUE(InternetCrackUrlW(u"http://h/a%20b.htm", 0, ICU_DECODE, &c));
    EXPECT_EQ(std::u16string(path), u"/a b.htm");
    EXPECT_EQ(c.dwUrlPathLength, 8u);
}

TEST(UrlCrack, LengthLimitsTheUrl) {
    Cracked c;
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwUrlPathLength = 1;
    ASSERT_TRUE(InternetCrackUrlW(u"http://h/abc/def", 12, 0, &parts));
    EXPECT_EQ(std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength), u"/abc");
}
