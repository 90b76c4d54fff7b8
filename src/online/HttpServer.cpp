/*
 * Builds the statistics address in one append function, which SERVER_URI shares, so both give the
 * same text.
 */
#include "online/HttpServer.h"

#include "online/BuildSettings.h"

std::string HttpServer::SERVER_URI() {
    std::string uri;
    AppendServerUri(uri);
    return uri;
}

void HttpServer::AppendServerUri(std::string& out) {
    out += "http://";
    out += BuildSettings::Current().statisticsHost;
    out += "/pelmora";
}
