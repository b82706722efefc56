-- Who is above whom in the chain of management? A recursive WITH element
-- is defined by a union: the direct managers, and the managers of those.
DATALOG-SCHEMA manages(boss, worker);
WITH RECURSIVE above(high, low) AS
  (SELECT boss, worker FROM manages
   UNION
   SELECT m.boss, a.low FROM manages m, above a WHERE m.worker = a.high)
SELECT high, low FROM above;
