% The same at an earlier node on the path to it (242 of those literals): clingo finds a cycle at once.
:- out(4,5).
:- not in(4,5).
:- not entered(5).
:- in(4,68).
:- in(4,154).
:- in(29,5).
:- not out(4,68).
:- not out(4,154).
:- not out(29,5).
:- out(87,1).
:- not in(87,1).
:- in(87,88).
:- in(87,185).
:- in(118,1).
:- in(200,1).
:- not out(87,88).
:- not out(87,185).
:- not out(118,1).
:- not out(200,1).
:- out(7,103).
:- not in(7,103).
:- not entered(103).
:- in(7,8).
:- in(7,73).
:- in(35,103).
:- in(102,103).
:- not out(7,8).
:- not out(7,73).
:- not out(35,103).
:- not out(102,103).
:- out(103,100).
:- not in(103,100).
:- not entered(100).
:- in(103,104).
:- in(103,134).
:- in(99,100).
:- in(153,100).
:- in(157,100).
:- in(163,100).
:- not in(180,104).
:- not out(103,104).
:- not out(103,134).
:- not out(99,100).
:- not out(153,100).
:- not out(157,100).
:- not out(163,100).
:- out(180,104).
:- not entered(104).
:- in(180,42).
:- in(180,181).
:- not in(41,42).
:- not out(180,42).
:- not out(180,181).
:- out(41,42).
:- not entered(42).
:- in(41,34).
:- in(41,138).
:- not out(41,34).
:- not out(41,138).
:- out(102,197).
:- not in(102,197).
:- not entered(197).
:- in(102,181).
:- in(185,197).
:- in(196,197).
:- not out(102,181).
:- not out(185,197).
:- not out(196,197).
:- out(199,157).
:- not in(199,157).
:- not entered(157).
:- in(199,92).
:- in(199,200).
:- in(156,157).
:- in(188,157).
:- not out(199,92).
:- not out(199,200).
:- not out(156,157).
:- not out(188,157).
:- out(157,158).
:- not in(157,158).
:- not entered(158).
:- in(157,59).
:- in(56,158).
:- not out(157,59).
:- not out(56,158).
:- out(158,159).
:- not in(158,159).
:- not entered(159).
:- in(158,37).
:- in(158,137).
:- in(69,159).
:- not out(158,37).
:- not out(158,137).
:- not out(69,159).
:- out(160,161).
:- not in(160,161).
:- not entered(161).
:- in(160,99).
:- in(160,121).
:- in(12,161).
:- not out(160,99).
:- not in(120,121).
:- not out(160,121).
:- not out(12,161).
:- out(120,121).
:- not entered(121).
:- in(120,47).
:- in(120,167).
:- not out(120,47).
:- not out(120,167).
:- out(161,168).
:- not in(161,168).
:- not entered(168).
:- in(161,145).
:- in(161,162).
:- in(167,168).
:- not out(161,145).
:- not in(24,162).
:- not out(161,162).
:- not out(167,168).
:- out(24,162).
:- not entered(162).
:- in(24,25).
:- in(24,184).
:- not out(24,25).
:- not out(24,184).
:- out(169,170).
:- not in(169,170).
:- not entered(170).
:- in(169,79).
:- in(169,132).
:- in(117,170).
:- in(156,170).
:- not out(169,79).
:- not out(169,132).
:- not out(117,170).
:- not out(156,170).
:- out(170,171).
:- not in(170,171).
:- not entered(171).
:- in(170,52).
:- in(170,122).
:- in(32,171).
:- not out(170,52).
:- not out(170,122).
:- not out(32,171).
:- out(171,31).
:- not in(171,31).
:- not entered(31).
:- in(171,15).
:- in(171,172).
:- in(30,31).
:- not out(171,15).
:- not in(47,172).
:- not out(171,172).
:- not out(30,31).
:- out(47,172).
:- not entered(172).
:- in(47,48).
:- in(47,132).
:- not in(31,48).
:- not out(47,48).
:- not out(47,132).
:- out(31,48).
:- not entered(48).
:- in(31,32).
:- in(31,195).
:- not out(31,32).
:- not in(194,195).
:- not out(31,195).
:- out(194,195).
:- not entered(195).
:- in(194,19).
:- in(194,174).
:- not out(194,19).
:- not out(194,174).
:- out(48,88).
:- not in(48,88).
:- not entered(88).
:- in(48,49).
:- in(48,185).
:- in(37,88).
:- in(143,88).
:- not out(48,49).
:- not out(48,185).
:- not out(37,88).
:- not out(143,88).
:- out(88,119).
:- not in(88,119).
:- not entered(119).
:- in(88,37).
:- in(88,89).
:- in(115,119).
:- in(118,119).
:- in(137,119).
:- not out(88,37).
:- not in(200,89).
:- not out(88,89).
:- not out(115,119).
:- not out(118,119).
:- not out(137,119).
:- out(200,89).
:- not entered(89).
:- in(200,139).
:- not in(138,139).
:- not out(200,139).
:- out(138,139).
:- not entered(139).
:- in(138,58).
:- in(138,134).
:- not out(138,58).
:- not out(138,134).
:- out(121,136).
:- not in(121,136).
:- not entered(136).
:- in(121,97).
:- in(121,122).
:- in(135,136).
:- not out(121,97).
:- not out(121,122).
:- not out(135,136).
:- out(136,23).
:- not in(136,23).
:- not entered(23).
:- in(136,73).
:- in(136,137).
:- in(22,23).
:- in(189,23).
:- not out(136,73).
:- not out(136,137).
:- not out(22,23).
:- not out(189,23).
:- out(162,163).
:- not in(162,163).
:- not entered(163).
:- in(162,36).
:- in(162,45).
:- in(49,163).
:- not out(162,36).
:- not out(162,45).
:- not out(49,163).
