/* Returns a constant, so a caller can check the call by its result. */
int tova_testlib_answer(void)
{
    return 42;
}
