/*
 * Entry point: forwards the arguments to appMain and returns its exit code.
 */
#include "app/shell/appmain.h"

int main(int argc, char **argv)
{
    return appMain(argc, argv);
}
