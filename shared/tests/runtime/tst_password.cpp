/*
 * Checks that a password is stored in a salted form that differs on repeated calls, so PwdMatches
 * has to be used instead of comparing two stored forms. An empty stored form stands for the empty
 * password.
 */
#include "mhPassword.h"

#include <gtest/gtest.h>

TEST(Password, TheStoredFormMatchesOnlyItsPassword)
{
    const QString stored = PwdStoredForm(QStringLiteral("初始密码!"));
    EXPECT_FALSE(stored.contains(QStringLiteral("初始密码")));
    EXPECT_NE(stored, PwdStoredForm(QStringLiteral("初始密码!"))); // salted
    EXPECT_TRUE(PwdMatches(QStringLiteral("初始密码!"), stored));
    EXPECT_FALSE(PwdMatches(QStringLiteral("初始密码"), stored));
    EXPECT_FALSE(PwdMatches(QString(), stored));
}

TEST(Password, AnEmptyStoredFormIsTheEmptyPasswordAndClearTextNeverMatches)
{
    EXPECT_TRUE(PwdMatches(QString(), QString()));
    EXPECT_FALSE(PwdMatches(QStringLiteral("x"), QString()));
    // Text equal to the password is not a valid stored form, so equality alone must not match.
    EXPECT_FALSE(PwdMatches(QStringLiteral("Admin"), QStringLiteral("Admin")));
    EXPECT_TRUE(PwdMatches(QString(), PwdStoredForm(QString())));
}
