#include "online/HttpServer.h"

#include "online/BuildSettings.h"

std::string HttpServer::SERVER_URI() { return "http://" + BuildSettings::Current().statisticsHost + "/pelmora"; }
