<?php
if (isset($_GET['id'])){
$id = $_GET['id'];
}
switch ($id ) { 
 Case "1": 
 $string = '{"employee":[ 
{"code":"E1","name":"Employee E1"}
, 
{"code":"E2","name":"Employee E2"}
]}'; 
echo $string;
break; 
 Case "101": 
 $string = '{"Activity":[ 
{"code":"A1","name":"O\'Brien \\\\ \\"fees\\""}
, 
{"code":"A2","name":"Activity A2"}
]}'; 
echo $string;
break; 
 Case "102": 
 $string = '{"Expense":[ 
{"code":"X1","name":"Travel"}
]}'; 
echo $string;
break; 
 Case "103": 
 $string = '{"Admin":[ 
]}'; 
echo $string;
break; 
 Case "400": 
 $string = '{"customers":[ 
{"accountnr":"C1","name":"First Customer","address1":"","address2":"","address3":"","address4":"","address5":"","contact":"","telephone":"","fax":"","cellphone":"","email":"","rateid":"G1","salescode":""}
, 
{"accountnr":"NOOT","name":"No Overtime","address1":"","address2":"","address3":"","address4":"","address5":"","contact":"","telephone":"","fax":"","cellphone":"","email":"","rateid":"G1","salescode":""}
, 
{"accountnr":"Q1","name":"Café \\"Q\\"\\tline\\nnext","address1":" 1 Main Rd ","address2":"","address3":"","address4":"","address5":"","contact":"","telephone":"","fax":"","cellphone":"","email":"q@example.org","rateid":"G1","salescode":""}
]}'; 
echo $string;
break; 
 Case "401": 
 $string = '{"activityrate":[ 
{"id":"1","activitycode":"A1","rateid":"G1","rate":"100","otrate":"150","override":"0","chargeunit":"0.25","mincharge":"","termcode":""}
, 
{"id":"2","activitycode":"A2","rateid":"G1","rate":"80","otrate":"","override":"0","chargeunit":"","mincharge":"2","termcode":""}
]}'; 
echo $string;
break; 
 Case "402": 
 $string = '{"expenserate":[ 
{"id":"1","expcode":"X1","rateid":"G1","rate":"4.5"}
]}'; 
echo $string;
break; 
 Case "403": 
 $string = '{"employeerate":[ 
{"id":"1","userid":"1","ratetype":"1","rateid":"A1","ratevalue":"120.5","otrate":"0","defaultqty":"0"}
]}'; 
echo $string;
break; 
 Case "404": 
 $string = '{"projects":[ 
{"id":"1","accountnr":"C1","projectcode":"P1","projecttitle":"Audit","startdate":"2026-01-05","expend":"2026-06-30"}
]}'; 
echo $string;
break; 
 Case "405": 
 $string = '{"projectstage":[ 
{"id":"1","projectid":"1","stagecode":"S1","stagetitle":"Plan","startdate":"","expend":""}
]}'; 
echo $string;
break; 
 Case "406": 
 $string = '{"ratecode":[ 
{"rateid":"G1","description":"Group one"}
]}'; 
echo $string;
break; 
 Case "407": 
 $string = '{"taxcode":[ 
{"taxcode":"1","taxdescr":"Standard","taxstart":"2018-04-01","taxend":"2099-12-31","taxrate":"15"}
, 
{"taxcode":"3","taxdescr":"Ends today","taxstart":"2010-01-01","taxend":"2026-03-02","taxrate":"0"}
]}'; 
echo $string;
break; 
 Case "408": 
 $string = '{"customerrate":[ 
{"id":"1","accountnr":"C1","empid":"-1","ratetype":"1","rateid":"A1","ratevalue":"110","defaultqty":"0.5","hrmin":"0","hrmax":"10","otrate":"0","defaultbill":"1"}
]}'; 
echo $string;
break; 
 Case "409": 
 $string = '{"calendar":[ 
{"id":"2","holidayinfo":"Freedom Day","caldate":"2026-04-27","yearno":"2026"}
]}'; 
echo $string;
break; 
}
?>
