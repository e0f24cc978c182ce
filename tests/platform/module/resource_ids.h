/* Ids shared by the test resources and the test code; the C declarations show
 * that the resource compiler takes only the directives of a header. */
#ifndef RESOURCE_IDS_H
#define RESOURCE_IDS_H

#define IDD_SAMPLE 6184
#define IDC_NAME 6029
#define IDC_HELP (6000 + 2)
#define IDM_OPEN 100
#define IDM_EXIT 101
#define IDS_FIRST 0
#define IDS_LAST_OF_BLOCK 15
#define IDS_NEXT_BLOCK 16
#define IDS_LONG 7000

#ifndef RC_INVOKED
int SampleFunction(int x);
static const char* const szSample = "not for the compiler";
#endif
struct NotForTheCompiler {
  int a;
};

#endif
