/* The service's mail, as TIVOR and the import filters both see it: the domain that
 * the service's own addresses end in, and the name of the one mail conference.
 * Both are built in here so that separately built filters cut addresses the same
 * way as the program does. */
#ifndef TVMAIL_H
#define TVMAIL_H

#define TIVOR_MAIL_DOMAIN "vab.com"
#define TIVOR_MAIL_CONFERENCE "Mail"
#define TIVOR_MAIL_TOPIC "messages"

#endif
