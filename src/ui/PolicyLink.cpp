/*
 * Forwards the address set in the scene, unchanged, to the opener.
 */
#include "ui/PolicyLink.h"

#include "platform/UrlOpener.h"

void PolicyLink::OpenLink() { UrlOpener::Open(policyPageURL); }
