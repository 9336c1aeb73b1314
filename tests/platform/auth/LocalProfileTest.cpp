/*
 * Tests LocalProfileAuthority directly, without a service or server around it. From one secret it
 * derives a stable id for an e-mail, signs tokens that carry that id, and verifies them later; the
 * tests cover these steps and the file the secret is loaded from. The fixture gives each test a
 * folder of its own and a fixed clock, so expiry can be checked to the second and no secret file
 * carries over.
 */
#include "platform/auth/LocalProfile.h"

#include "platform/engine/Clock.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/net/Encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace sahm;
using namespace sahm::auth;
using namespace std::chrono;

namespace {

class LocalProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs apart. Clearing the folder first
        // removes leftovers of a run with the same id, whose secret loadOrCreate would otherwise
        // read.
        folder = std::filesystem::temp_directory_path() /
                 ("sahm-local-profile-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        clock = std::make_shared<FixedClock>();
        clock->setUtc(2024, 3, 1, 12);
        clock::setWall(clock);
    }
    void TearDown() override {
        clock::setWall(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string path(const char* name) const { return (folder / name).string(); }

    std::filesystem::path folder;
    std::shared_ptr<FixedClock> clock;
};

TEST_F(LocalProfile, the_same_email_in_any_case_keeps_its_id_and_another_email_does_not) {
    LocalProfileAuthority authority("a secret of at least sixteen bytes");
    User first = authority.signIn("Amina", "Amina@Example.org");
    // Surrounding spaces and letter case are dropped from the e-mail before the id is made, while
    // the display name may change freely.
    User again = authority.signIn("Amina B.", "  amina@example.ORG ");
    User other = authority.signIn("Omar", "omar@example.org");

    EXPECT_EQ(first.id, again.id);
    EXPECT_EQ(first.id.size(), 28u);
    EXPECT_NE(first.id, other.id);
    EXPECT_EQ(first.email, "amina@example.org");
    EXPECT_EQ(again.displayName, "Amina B.");
    EXPECT_NE(LocalProfileAuthority("another secret, another machine").idFor("amina@example.org"), first.id);
}

TEST_F(LocalProfile, an_empty_display_name_falls_back_to_the_mailbox_name) {
    LocalProfileAuthority authority("a secret of at least sixteen bytes");
    EXPECT_EQ(authority.signIn("  ", "layla@example.org").displayName, "layla");
}

TEST_F(LocalProfile, a_fresh_token_verifies_to_its_id_until_it_expires) {
    LocalProfileAuthority authority("a secret of at least sixteen bytes");
    User user = authority.signIn("Amina", "amina@example.org", minutes(10));
    EXPECT_EQ(user.expiresAt, clock->now() + minutes(10));
    EXPECT_EQ(authority.verify(user.idToken), user.id);

    // The expiry is exclusive: signed at 12:00 for ten minutes, the token holds at 12:09:59 and is
    // refused at 12:10:00.
    clock->advance(minutes(10) - seconds(1));
    EXPECT_EQ(authority.verify(user.idToken), user.id);
    clock->advance(seconds(1));
    EXPECT_EQ(authority.verify(user.idToken), std::nullopt);
}

TEST_F(LocalProfile, tampered_or_foreign_tokens_are_refused) {
    LocalProfileAuthority authority("a secret of at least sixteen bytes");
    std::string token = authority.signIn("Amina", "amina@example.org").idToken;
    // A token is header.claims.signature, so the first and last dot bound the claims.
    size_t firstDot = token.find('.');
    size_t secondDot = token.rfind('.');

    // Same signature over claims naming someone else with a far expiry.
    std::string forgedClaims = net::base64UrlEncode(R"({"uid":"someone-else","exp":99999999999})");
    std::string forged = token.substr(0, firstDot + 1) + forgedClaims + token.substr(secondDot);
    std::string flippedSignature = token;
    // Picks whichever of the two letters is not there already, so the signature's text always
    // changes but stays in the base64url alphabet.
    flippedSignature.back() = flippedSignature.back() == 'A' ? 'B' : 'A';
    std::string noneHeader = net::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + token.substr(firstDot);

    // The cases after the three forgeries break the shape: no signature, a fourth part, nothing at
    // all, and three empty parts.
    for (const std::string& bad : {forged, flippedSignature, noneHeader, token.substr(0, secondDot),
                                   token + ".extra", std::string(), std::string("..")}) {
        EXPECT_EQ(authority.verify(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(LocalProfileAuthority("another secret, another machine").verify(token), std::nullopt);
}

TEST_F(LocalProfile, the_secret_is_made_once_private_and_read_back) {
    std::string secretPath = path("local-secret");
    auto first = LocalProfileAuthority::loadOrCreate(secretPath);
    ASSERT_TRUE(first);
    struct stat info {};
    ASSERT_EQ(::stat(secretPath.c_str(), &info), 0);
    // st_mode also holds the file type, so it is masked to the permission bits: only the owner may
    // read or write.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // A second load must read the first one's secret, or ids would change and earlier tokens fail
    // after a restart.
    auto second = LocalProfileAuthority::loadOrCreate(secretPath);
    ASSERT_TRUE(second);
    User user = first->signIn("Amina", "amina@example.org");
    EXPECT_EQ(second->idFor("amina@example.org"), user.id);
    EXPECT_EQ(second->verify(user.idToken), user.id);

    // Two new secrets differ, so two machines never share ids by accident.
    auto elsewhere = LocalProfileAuthority::loadOrCreate(path("other-secret"));
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere->idFor("amina@example.org"), user.id);
}

TEST_F(LocalProfile, a_damaged_secret_is_kept_and_refused_rather_than_replaced) {
    std::string secretPath = path("local-secret");
    // One case is not hex, one is hex but too short, one is empty. An empty file counts as
    // damaged, not as absent, because a new secret would change every profile's id.
    for (const char* damaged : {"not hex at all", "abcd", ""}) {
        ASSERT_TRUE(files::atomicWritePrivate(secretPath, damaged));
        LogCapture log;
        EXPECT_FALSE(LocalProfileAuthority::loadOrCreate(secretPath)) << damaged;
        EXPECT_TRUE(log.contains("damaged")) << damaged;
        EXPECT_EQ(files::readFile(secretPath), damaged);
    }
}

}  // namespace
