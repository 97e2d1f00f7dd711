// Holds the precompiled Qt headers that every test program reuses; the
// program itself does nothing.
int main()
{
    return 0;
}
