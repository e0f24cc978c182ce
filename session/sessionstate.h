// The state of the running online step, shared by the connect run, the script
// interpreter, dialling, transfers and the wait primitives. Every wait loop ends
// as soon as it is non-zero.
#pragma once

extern int nSessionState;

#define SS_RUNNING 0
#define SS_STOPPED 1     /* stopped by the user */
#define SS_TIMEOUT 2
#define SS_NOCONNECT 3   /* no connection */
#define SS_SCRIPTERROR 4
#define SS_SCRIPTEND 5   /* script did not run to its end */
#define SS_CARRIER 6     /* carrier lost */
#define SS_NOMODEM 7     /* modem not ready */
#define SS_PORTERROR 8   /* port or configuration error */
#define SS_NONICK 11     /* no nickname offered */
