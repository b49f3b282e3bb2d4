// In another executable: the same names as one.cpp are no clash.
struct Record {};

int Twice(int x) {
    return x;
}
