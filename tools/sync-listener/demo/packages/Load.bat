# The demonstration loader: what a real one would load into the parlour's system, this one notes.
# Loaders run with /bin/sh in the program folder; the listener must send them with LF line ends.
echo "$(date '+%d/%m/%Y %H:%M:%S') loaded $(wc -l < Herd.dat) herd lines and $(wc -l < Feed.dat) feed lines" >> loaded.log
# The parlour's milk recording of the session, which the sync uploads next (the demo makes its own).
printf 'Cow,Litres\n101,12.5\n102,14.0\n103,11.8\n' > Milk.dat
