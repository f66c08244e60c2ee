// Placeholder entry point: the engine work replaces it with the real command line.
int main() { return 0; }
