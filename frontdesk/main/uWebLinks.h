#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class TIniFile;

// The outside web pages of the help and share commands. Their addresses are settings of mhClient.ini,
// section [WebLink]: HomePage, Download, ProductNews, QQGroup, TouchMe; ProductPage, ShareTitle and
// ShareSummary describe the product for the share pages, Share1 ... Share5 are the five services' share
// addresses, in which %url%, %title% and %summary% stand for those (encoded).
enum class TWebLink { HomePage, Download, ProductNews, QQGroup, TouchMe };

// The address of a link; raises TMhRegError naming the setting when it is not set or not a web address.
QUrl WebLinkUrl(const TIniFile &ini, TWebLink link);
// The share page of service 1 to 5 with the product's page, title and summary filled in; raises like
// WebLinkUrl.
QUrl ShareUrl(const TIniFile &ini, int service);

// Hands a web address to the desktop's browser; raises when the desktop refuses it.
void OpenWebAddress(const QUrl &url);
// What opens the addresses; the default is the desktop (QDesktopServices). Tests set their own; nullptr
// restores the default.
using TWebOpener = std::function<bool(const QUrl &url)>;
void SetWebOpenHook(TWebOpener opener);

// Starts the desktop's calculator: [AppOption] Calculator names the program, else the first calculator
// found on the path; raises when none can be started.
void StartCalculator(const TIniFile &ini);
