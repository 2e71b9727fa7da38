// Linked with every object of one layer library and the layers below it, so
// that a reference to anything defined above the layer fails the link.
int main() { return 0; }
