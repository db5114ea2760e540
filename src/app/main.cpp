#include "application.h"

int main(int argc, char** argv)
{
    return chimlark::runApplication(argc, argv);
}
