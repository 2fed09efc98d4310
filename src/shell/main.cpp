#include <cstdio>

int main() {
    std::puts("Velmo is built, but its editor window is not there yet.");
    return 0;
}
