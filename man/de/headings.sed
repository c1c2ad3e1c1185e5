# The headings help2man writes in English, in German; the lines after the
# copyright line stay lines of their own.
s/^\.SH NAME$/.SH BEZEICHNUNG/
s/^\.SH SYNOPSIS$/.SH ÜBERSICHT/
s/^\.SH DESCRIPTION$/.SH BESCHREIBUNG/
s/^\.SH "\{0,1\}EXIT STATUS"\{0,1\}$/.SH EXIT-STATUS/
s/^\.SH "\{0,1\}JSON OUTPUT"\{0,1\}$/.SH JSON-AUSGABE/
s/^\.SH ENVIRONMENT$/.SH UMGEBUNGSVARIABLEN/
s/^\.SH FILES$/.SH DATEIEN/
s/^\.SH EXAMPLES$/.SH BEISPIELE/
s/^\.SH "SEE ALSO"$/.SH "SIEHE AUCH"/
/^\.SH COPYRIGHT/,/^\.SH/s/^\(Lizenz\|Webseite\):/.br\n&/
