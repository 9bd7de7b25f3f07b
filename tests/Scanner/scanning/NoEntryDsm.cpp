// A library that is not a data source manager: it lacks DSM_Entry.

extern "C" __attribute__((visibility("default"))) int NotTheEntry()
{
    return 0;
}
