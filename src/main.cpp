// Placeholder until the program's top is in place.
int main() { return 0; }
